// The journal stamps its records with local time and the offset from UTC;
// the two must always agree, to the millisecond, in summer and in winter.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/LocalTime.h"

namespace {

using namespace std::chrono;

sys_time<milliseconds> instant(int y, unsigned m, unsigned d, int hour, int minute, int second, int millis)
{
    return sys_days{year{y} / month{m} / day{d}} + hours{hour} + minutes{minute} + seconds{second} +
           milliseconds{millis};
}

// The fields read as if they were UTC, less the offset, are the instant.
sys_time<milliseconds> backToUtc(const platform::LocalTime& t)
{
    return instant(t.year, unsigned(t.month), unsigned(t.day), t.hour, t.minute, t.second, t.millisecond) -
           seconds{t.utcOffsetSeconds};
}

TEST(LocalTime, FieldsAndOffsetTellTheInstant)
{
    const sys_time<milliseconds> instants[] = {
        instant(2024, 1, 15, 9, 30, 0, 0),      instant(2024, 7, 1, 23, 59, 59, 999),
        instant(2024, 3, 31, 1, 0, 0, 1),       instant(2024, 10, 27, 0, 30, 0, 500),
        instant(1999, 12, 31, 23, 59, 59, 999), floor<milliseconds>(system_clock::now()),
    };
    for (const auto& at : instants) {
        const platform::LocalTime local = platform::localTime(at);
        EXPECT_EQ(backToUtc(local), at) << at.time_since_epoch().count();
        EXPECT_EQ(local.utcOffsetSeconds % 60, 0);
        EXPECT_LE(std::abs(local.utcOffsetSeconds), 14 * 3600);
    }
}

#ifndef _WIN32
// Summer time and a zone half an hour off the hour, where the system knows them.
TEST(LocalTime, OffsetFollowsTheZoneAndTheSeason)
{
    if (!std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin")) GTEST_SKIP() << "no time zone data";
    const char* const before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    const struct {
        const char* zone;
        sys_time<milliseconds> at;
        int offset;
        int hour;
    } cases[] = {
        {"Europe/Berlin", instant(2024, 1, 15, 12, 0, 0, 0), 3600, 13},
        {"Europe/Berlin", instant(2024, 7, 15, 12, 0, 0, 0), 7200, 14},
        {"America/St_Johns", instant(2024, 1, 15, 12, 0, 0, 0), -12600, 8},
        {"Asia/Kolkata", instant(2024, 7, 15, 12, 0, 0, 0), 19800, 17},
    };
    for (const auto& c : cases) {
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        const platform::LocalTime local = platform::localTime(c.at);
        EXPECT_EQ(local.utcOffsetSeconds, c.offset) << c.zone;
        EXPECT_EQ(local.hour, c.hour) << c.zone;
    }
    if (before) ::setenv("TZ", saved.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}
#endif

} // namespace
