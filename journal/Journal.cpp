/*
 * Turns journal values into text and totals, and adds state records at the end of an existing
 * journal. appendJournalState takes an exclusive lock, fits the record to the separator and line
 * ending it finds, then writes and syncs it; markReverted makes the same call but swallows its
 * failures. journalTime writes local time with its UTC offset, which displayTime needs to get back
 * to the instant.
 */
#include "journal/Journal.h"

#include <chrono>
#include <cstdio>

#include "journal/FileAccess.h"
#include "journal/JournalReader.h"
#include "journal/JournalRecords.h"
#include "platform/LocalTime.h"

namespace journal {

const char* stateName(JournalState state)
{
    switch (state) {
    case JournalState::Incomplete: return "incomplete";
    case JournalState::Pending: return "pending";
    case JournalState::Committed: return "committed";
    case JournalState::RolledBack: return "rolled back";
    case JournalState::Reverted: return "reverted";
    }
    return "?";
}

std::optional<std::size_t> tableIndexNamed(const std::string& name)
{
    const update::PriceTable* table = update::priceTableNamed(name);
    if (!table) return std::nullopt;
    // The lookup gives a pointer into the priceTables array, so its distance from the start is the
    // index: the second entry gives 1.
    return static_cast<std::size_t>(table - update::priceTables);
}

std::int64_t JournalInfo::listedTotal() const
{
    std::int64_t total = 0;
    for (const std::int64_t n : changedRows) total += n;
    return total;
}

std::int64_t JournalInfo::inEffectTotal() const
{
    // Incomplete and RolledBack give 0. Pending counts in full, though its commit may not be
    // confirmed yet.
    const bool tookEffect = state == JournalState::Committed || state == JournalState::Reverted ||
                            state == JournalState::Pending;
    return tookEffect ? listedTotal() : 0;
}

std::int64_t JournalInfo::alreadyChangedTotal() const
{
    std::int64_t total = 0;
    for (const std::int64_t n : alreadyChanged) total += n;
    return total;
}

bool JournalInfo::deviated() const
{
    for (std::size_t t = 0; t < std::size(update::priceTables); ++t)
        if (repriced[t] != 0 || alreadyChanged[t] != 0 || leftAlone[t] != 0) return true;
    return false;
}

std::string journalTimeNow() { return journalTime(std::chrono::system_clock::now()); }

std::string journalTime(std::chrono::system_clock::time_point instant)
{
    const platform::LocalTime local = platform::localTime(instant);
    const long offset = local.utcOffsetSeconds;
    // The sign is printed on its own, so this takes the absolute offset: -12600 seconds is 210
    // minutes, written -03:30.
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.year, local.month, local.day,
                  local.hour, local.minute, local.second, offset < 0 ? '-' : '+', (minutes / 60) % 100, minutes % 60);
    return text;
}

std::string displayTime(const std::string& journalTime)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int offsetHours = 0, offsetMinutes = 0;
    char sign = '+';
    // Six fields are enough: a time without an offset keeps the zero defaults and is read as UTC.
    // With fewer, the text comes back unchanged.
    if (std::sscanf(journalTime.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%2d:%2d", &year, &month, &day, &hour, &minute,
                    &second, &sign, &offsetHours, &offsetMinutes) < 6)
        return journalTime;
    using namespace std::chrono;
    // The fields as if they were UTC, then moved by the offset they were written with.
    const sys_days date = year_month_day{std::chrono::year(year), std::chrono::month(unsigned(month)),
                                         std::chrono::day(unsigned(day))};
    // For 21:03:11+01:00 this is 3600, and subtracting it below gives 20:03:11 UTC.
    const long offset = (offsetHours * 60L + offsetMinutes) * 60L * (sign == '-' ? -1 : 1);
    const system_clock::time_point instant =
        date + hours(hour) + minutes(minute) + seconds(second) - seconds(offset);
    const platform::LocalTime local = platform::localTime(instant);
    char text[40];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d", local.day, local.month, local.year, local.hour,
                  local.minute);
    return text;
}

void markReverted(const std::filesystem::path& file, const std::string& by) noexcept
{
    // An exception leaving a noexcept function would end the program. A false result is dropped
    // too.
    try {
        appendJournalState(file, JournalState::Reverted, by);
    } catch (...) {
    }
}

bool appendJournalState(const std::filesystem::path& file, JournalState state, const std::string& note)
{
    const std::string doing = "Unable to write to the journal " + files::bytesOf(file);
    const files::Handle handle(
        files::orJournalError(doing, [&] { return platform::File::openToAppend(files::bytesOf(file)); }));
    // A pass still writing it holds the lock and records its own outcome.
    if (!files::orJournalError(doing, [&] { return handle.file().tryLock(platform::File::Lock::Exclusive); }))
        return false;
    // A spreadsheet may have saved it without a line break at the end, and
    // with its own separator, which the record must then use to be read.
    files::Handle reading;
    // If the file cannot be opened for reading, the record still goes out, with a comma and no
    // added line break.
    files::tried([&] { reading = files::Handle(platform::File::openToRead(files::bytesOf(file))); });
    const char separator = reading.valid() ? journalSeparator(reading, file) : ',';
    std::string record = stateRecord(state, journalTimeNow(), note, separator);
    char last = '\n';
    if (reading.valid())
        files::tried([&] {
            // Only a last byte that was read and is no line feed puts a break in front; the size
            // check keeps size - 1 from wrapping on an empty file.
            const std::uint64_t size = reading.file().size();
            if (size > 0 && reading.file().readAt(size - 1, &last, 1) == 1 && last != '\n') record.insert(0, "\r\n");
        });
    // Break and record go out in one write, and true is returned only once sync has succeeded.
    files::orJournalError(doing, [&] {
        handle.file().write(record);
        handle.file().sync();
    });
    return true;
}

}  // namespace journal
