/*
 * Splits an instant into whole seconds, which localtime_r turns into calendar fields, and the
 * milliseconds left over.
 */
#include "platform/LocalTime.h"

#include <ctime>

namespace platform {

LocalTime localTime(std::chrono::system_clock::time_point instant)
{
    using namespace std::chrono;
    // floor rounds down before 1970 too: -0.25 s becomes second -1 and 750 ms, never a negative
    // millisecond.
    const auto seconds = floor<std::chrono::seconds>(instant);
    const std::time_t whole = system_clock::to_time_t(seconds);
    std::tm fields{};
    ::localtime_r(&whole, &fields);
    LocalTime local;
    local.year = fields.tm_year + 1900;
    local.month = fields.tm_mon + 1;
    local.day = fields.tm_mday;
    local.hour = fields.tm_hour;
    local.minute = fields.tm_min;
    local.second = fields.tm_sec;
    local.millisecond = int(duration_cast<milliseconds>(instant - seconds).count());
    local.utcOffsetSeconds = std::int32_t(fields.tm_gmtoff);
    return local;
}

} // namespace platform
