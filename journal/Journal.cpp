#include "journal/Journal.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "journal/Csv.h"

namespace journal {
namespace {

const std::vector<std::string> kHeader = {"table", "menu_code", "code", "price_before", "price_after"};
constexpr const char* kFormat = "update-selling-price";
constexpr std::size_t kBufferLimit = 64 * 1024;

std::string errnoText(int error) { return std::strerror(error); }

const char* kindName(JournalKind kind) { return kind == JournalKind::Pass ? "pass" : "revert"; }

// Local time to the millisecond, so names sort in the order passes began.
std::string stampForFileName()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    char millis[8];
    std::snprintf(millis, sizeof millis, "-%03ld", now.tv_nsec / 1000000 % 1000);
    return std::string(text) + millis;
}

// Writes everything or fails with errno set.
bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool syncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::int64_t toInt64(const std::string& text)
{
    try {
        return std::stoll(text);
    } catch (...) {
        return 0;
    }
}

void applyRecord(JournalInfo& info, const std::vector<std::string>& f)
{
    const std::string& key = f[0];
    const std::string value = f.size() > 1 ? f[1] : std::string();
    if (key == "#kind") info.kind = value == "revert" ? JournalKind::Revert : JournalKind::Pass;
    else if (key == "#database") info.database = value;
    else if (key == "#database_id") info.databaseId = value;
    else if (key == "#user") info.user = value;
    else if (key == "#tax_code") info.taxCode = value;
    else if (key == "#xj_series") info.xjSeries = value == "1";
    else if (key == "#old_rate") info.oldRate = static_cast<std::int32_t>(toInt64(value));
    else if (key == "#new_rate") info.newRate = static_cast<std::int32_t>(toInt64(value));
    else if (key == "#started") info.started = value;
    else if (key == "#reverts") info.reverts = value;
    else if (key == "#rows" && f.size() > 2) {
        for (std::size_t t = 0; t < std::size(update::priceTables); ++t)
            if (value == update::priceTables[t].name) info.rows[t] = toInt64(f[2]);
    } else if (key == "#state") {
        const std::string when = f.size() > 2 ? f[2] : std::string();
        const std::string note = f.size() > 3 ? f[3] : std::string();
        JournalState state;
        if (value == "pending") state = JournalState::Pending;
        else if (value == "committed") state = JournalState::Committed;
        else if (value == "rolled back") state = JournalState::RolledBack;
        else if (value == "reverted") state = JournalState::Reverted;
        else return;
        if (state == JournalState::Pending) info.pendingAt = when;
        // A "committed" found in the database later took effect when it was pending.
        if (state == JournalState::Committed && info.committedAt.empty())
            info.committedAt = note.empty() || info.pendingAt.empty() ? when : info.pendingAt;
        info.stateTime = when;
        info.state = state;
        info.stateNote = note;
    }
}

}  // namespace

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

Journal readJournal(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw JournalError("Unable to read the journal " + file.string() + ": " + errnoText(errno));
    std::string text;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            throw JournalError("Unable to read the journal " + file.string() + ": " + errnoText(error));
        }
        if (got == 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);

    Journal journal;
    journal.info.file = file;
    CsvReader reader(text);
    if (reader.next() != kHeader) throw JournalError(file.string() + " is not a price journal");
    while (auto record = reader.next()) {
        if (record->empty() || (record->size() == 1 && record->front().empty())) continue;
        if (!record->front().empty() && record->front()[0] == '#') {
            applyRecord(journal.info, *record);
        } else if (record->size() == kHeader.size()) {
            journal.rows.push_back({(*record)[0], (*record)[1], (*record)[2], (*record)[3], (*record)[4]});
        } else {
            throw JournalError(file.string() + " holds a damaged record after " +
                               std::to_string(journal.rows.size()) + " price rows");
        }
    }
    return journal;
}

bool appendJournalState(const std::filesystem::path& file, JournalState state, const std::string& note)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) throw JournalError("Unable to write to the journal " + file.string() + ": " + errnoText(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    std::vector<std::string> fields = {"#state", stateName(state), journalTimeNow()};
    if (!note.empty()) fields.push_back(note);
    const std::string record = csvRecord(fields);
    const bool ok = writeAll(fd, record.data(), record.size()) && ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!ok) throw JournalError("Unable to write to the journal " + file.string() + ": " + errnoText(error));
    return true;
}

JournalWriter::JournalWriter(const std::filesystem::path& folder, JournalInfo info) : info_(std::move(info))
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw JournalError("Unable to create the journal folder " + folder.string() + ": " + ec.message());
    info_.started = journalTimeNow();
    const std::string stem = std::string(kindName(info_.kind)) + "-" + stampForFileName() + "-" +
                             std::to_string(::getpid());
    for (int n = 1; fd_ < 0; ++n) {
        info_.file = folder / (stem + (n > 1 ? "-" + std::to_string(n) : std::string()) + ".csv");
        fd_ = ::open(info_.file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd_ < 0 && (errno != EEXIST || n == 1000)) fail("create");
    }
    // Held while the pass runs, so nobody resolves or marks it meanwhile.
    ::flock(fd_, LOCK_EX | LOCK_NB);
    write(csvRecord(kHeader));
    flushBuffer();
}

JournalWriter::~JournalWriter()
{
    if (fd_ >= 0) ::close(fd_);
}

void JournalWriter::fail(const std::string& what) const
{
    throw JournalError("Unable to " + what + " the journal " + info_.file.string() + ": " + errnoText(errno));
}

void JournalWriter::write(const std::string& text)
{
    buffer_ += text;
    if (buffer_.size() >= kBufferLimit) flushBuffer();
}

void JournalWriter::flushBuffer()
{
    if (!writeAll(fd_, buffer_.data(), buffer_.size())) fail("write");
    buffer_.clear();
}

void JournalWriter::syncToDisk()
{
    flushBuffer();
    if (::fsync(fd_) != 0) fail("write");
}

void JournalWriter::priceChanged(const update::PriceChange& change)
{
    for (std::size_t t = 0; t < std::size(update::priceTables); ++t)
        if (change.table == &update::priceTables[t]) ++info_.rows[t];
    appendCsvRecord(buffer_, {change.table->name, change.menuCode, change.code, change.before.text(), change.after.text()});
    if (buffer_.size() >= kBufferLimit) flushBuffer();
}

void JournalWriter::writeTrailer()
{
    write(csvRecord({"#journal", kFormat, "1"}));
    write(csvRecord({"#kind", kindName(info_.kind)}));
    if (!info_.reverts.empty()) write(csvRecord({"#reverts", info_.reverts}));
    write(csvRecord({"#database", info_.database}));
    write(csvRecord({"#database_id", info_.databaseId}));
    write(csvRecord({"#user", info_.user}));
    write(csvRecord({"#tax_code", info_.taxCode}));
    write(csvRecord({"#xj_series", info_.xjSeries ? "1" : "0"}));
    write(csvRecord({"#old_rate", std::to_string(info_.oldRate)}));
    write(csvRecord({"#new_rate", std::to_string(info_.newRate)}));
    write(csvRecord({"#started", info_.started}));
    for (std::size_t t = 0; t < std::size(update::priceTables); ++t)
        write(csvRecord({"#rows", update::priceTables[t].name, std::to_string(info_.rows[t])}));
    sealed_ = true;
}

void JournalWriter::beforeCommit(const update::PassReport&)
{
    writeTrailer();
    info_.state = JournalState::Pending;
    info_.stateTime = info_.pendingAt = journalTimeNow();
    write(csvRecord({"#state", "pending", info_.stateTime}));
    syncToDisk();
    // A new file is only safe once its folder entry is on disk too.
    if (!syncFolder(info_.file.parent_path())) fail("write");
}

void JournalWriter::committed() noexcept
{
    try {
        info_.state = JournalState::Committed;
        info_.stateTime = info_.committedAt = journalTimeNow();
        write(csvRecord({"#state", "committed", info_.stateTime}));
        syncToDisk();
    } catch (...) {
        // Left "pending": the database tells later that it was committed.
    }
}

void JournalWriter::rolledBack(const std::string& why) noexcept
{
    try {
        if (!sealed_) writeTrailer();
        info_.state = JournalState::RolledBack;
        info_.stateTime = journalTimeNow();
        info_.stateNote = why;
        write(csvRecord({"#state", "rolled back", info_.stateTime, why}));
        syncToDisk();
    } catch (...) {
        // Without "committed" the journal already says nothing was changed.
    }
}

}  // namespace journal
