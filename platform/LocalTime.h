#pragma once
// An instant as the clock on the wall shows it where the program runs, with
// that place's distance from UTC at that instant (summer time included).
#include <chrono>
#include <cstdint>

namespace platform {

struct LocalTime {
    int year = 1970;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    std::int32_t utcOffsetSeconds = 0;  // local minus UTC: +3600 in Berlin in winter
};

LocalTime localTime(std::chrono::system_clock::time_point instant);

} // namespace platform
