#include "platform/LocalTime.h"

#include <windows.h>

namespace platform {
namespace {

// FILETIME counts 100 ns from 1601-01-01 UTC.
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
constexpr std::int64_t ticksFrom1601To1970 = 116'444'736'000'000'000;

std::int64_t ticksOf(const SYSTEMTIME& time)
{
    FILETIME file{};
    ::SystemTimeToFileTime(&time, &file);
    return std::int64_t((std::uint64_t(file.dwHighDateTime) << 32) | file.dwLowDateTime);
}

} // namespace

LocalTime localTime(std::chrono::system_clock::time_point instant)
{
    const std::int64_t ticks =
        std::chrono::floor<Ticks>(instant.time_since_epoch()).count() + ticksFrom1601To1970;
    const FILETIME file{DWORD(std::uint64_t(ticks)), DWORD(std::uint64_t(ticks) >> 32)};
    SYSTEMTIME utc{}, local{};
    ::FileTimeToSystemTime(&file, &utc);
    // The zone's rules for that year, as the Windows clock shows it; the
    // offset follows from the fields, so the two always agree.
    TIME_ZONE_INFORMATION zone{};
    const bool ofThatYear = ::GetTimeZoneInformationForYear(utc.wYear, nullptr, &zone);
    if (!::SystemTimeToTzSpecificLocalTime(ofThatYear ? &zone : nullptr, &utc, &local)) local = utc;
    LocalTime result;
    result.year = local.wYear;
    result.month = local.wMonth;
    result.day = local.wDay;
    result.hour = local.wHour;
    result.minute = local.wMinute;
    result.second = local.wSecond;
    result.millisecond = local.wMilliseconds;
    result.utcOffsetSeconds = std::int32_t((ticksOf(local) - ticksOf(utc)) / 10'000'000);
    return result;
}

} // namespace platform
