#include "journal/Journal.h"

#include <cstdio>
#include <ctime>

#include "journal/FileAccess.h"
#include "journal/JournalRecords.h"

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

std::int64_t JournalInfo::changed() const
{
    std::int64_t total = 0;
    for (const std::int64_t n : rows) total += n;
    return total;
}

std::int64_t JournalInfo::pricesChanged() const
{
    const bool tookEffect = state == JournalState::Committed || state == JournalState::Reverted ||
                            state == JournalState::Pending;
    return tookEffect ? changed() : 0;
}

std::int64_t JournalInfo::foundChanged() const
{
    std::int64_t total = 0;
    for (const std::int64_t n : alreadyChanged) total += n;
    return total;
}

std::string journalTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    const long offset = local.tm_gmtoff;
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    char zone[32];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', (minutes / 60) % 100, minutes % 60);
    return std::string(text) + zone;
}

std::string displayTime(const std::string& journalTime)
{
    std::tm fields{};
    int offsetHours = 0, offsetMinutes = 0;
    char sign = '+';
    if (std::sscanf(journalTime.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%2d:%2d", &fields.tm_year, &fields.tm_mon,
                    &fields.tm_mday, &fields.tm_hour, &fields.tm_min, &fields.tm_sec, &sign, &offsetHours,
                    &offsetMinutes) < 6)
        return journalTime;
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    const long offset = (offsetHours * 60L + offsetMinutes) * 60L * (sign == '-' ? -1 : 1);
    const std::time_t instant = timegm(&fields) - offset;
    std::tm local{};
    localtime_r(&instant, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d.%m.%Y %H:%M", &local);
    return text;
}

bool appendJournalState(const std::filesystem::path& file, JournalState state, const std::string& note)
{
    const files::Handle handle = files::openForAppending(file);
    if (!handle.valid())
        throw JournalError("Unable to write to the journal " + file.string() + ": " + files::lastError());
    // A pass still writing it holds the lock and records its own outcome.
    if (!files::tryLockExclusive(handle)) return false;
    // A spreadsheet may have saved it without a line break at the end.
    std::string record = stateRecord(state, journalTimeNow(), note);
    const files::Handle reading = files::openForReading(file);
    const std::int64_t size = reading.valid() ? files::sizeOf(reading) : -1;
    char last = '\n';
    if (size > 0 && files::readAt(reading, static_cast<std::uint64_t>(size - 1), &last, 1) == 1 && last != '\n')
        record.insert(0, "\r\n");
    if (!files::writeAll(handle, record) || !files::sync(handle))
        throw JournalError("Unable to write to the journal " + file.string() + ": " + files::lastError());
    return true;
}

}  // namespace journal
