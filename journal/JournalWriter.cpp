#include "journal/JournalWriter.h"

#include <chrono>
#include <cstdio>

#include "journal/Csv.h"
#include "journal/JournalRecords.h"
#include "platform/LocalTime.h"
#include "platform/ThisProcess.h"

namespace journal {
namespace {

constexpr std::size_t kBufferLimit = 64 * 1024;

// Local time to the millisecond, so names sort in the order passes began.
std::string stampForFileName()
{
    const platform::LocalTime local = platform::localTime(std::chrono::system_clock::now());
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%03d", local.year, local.month, local.day, local.hour,
                  local.minute, local.second, local.millisecond);
    return text;
}

// Where the table stands in update::priceTables: every table a pass or a
// revert writes is one of them, and no other is counted as one of them.
std::size_t tableIndex(const update::PriceTable& table)
{
    if (const auto index = tableIndexNamed(table.name)) return *index;
    throw JournalError(std::string("No price table is named ") + table.name);
}

}  // namespace

JournalWriter::JournalWriter(const std::filesystem::path& folder, JournalInfo info) : info_(std::move(info))
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw JournalError("Unable to create the journal folder " + files::bytesOf(folder) + ": " + ec.message());
    info_.format = kJournalFormat;
    info_.started = journalTimeNow();
    info_.host = platform::hostName();
    info_.process = platform::processId();
    const std::string stem =
        std::string(kindName(info_.kind)) + "-" + stampForFileName() + "-" + std::to_string(info_.process);
    for (int n = 1; !file_.valid(); ++n) {
        info_.file = folder / (stem + (n > 1 ? "-" + std::to_string(n) : std::string()) + ".csv");
        std::optional<platform::File> made =
            guarded("create", [&] { return platform::File::createNew(files::bytesOf(info_.file)); });
        if (made) file_ = files::Handle(std::move(*made));
        else if (n == 1000) throw JournalError(doing("create") + ": File exists");
    }
    // Held while the pass runs, so nobody resolves or marks it meanwhile.
    files::tried([&] { file_.file().tryLock(platform::File::Lock::Exclusive); });
    try {
        write(csvRecord(journalHeader()));
        flushBuffer();
        mark_ = std::make_unique<RunningMark>(info_);
    } catch (...) {
        files::tried([&] { platform::removeFile(files::bytesOf(info_.file)); });
        throw;
    }
}

JournalWriter::~JournalWriter()
{
    file_.close();
    mark_.reset();
}

std::string JournalWriter::doing(const std::string& what) const
{
    return "Unable to " + what + " the journal " + files::bytesOf(info_.file);
}

void JournalWriter::write(const std::string& text)
{
    buffer_ += text;
    if (buffer_.size() >= kBufferLimit) flushBuffer();
}

void JournalWriter::flushBuffer()
{
    guarded("write", [&] { file_.file().write(buffer_); });
    buffer_.clear();
}

void JournalWriter::syncToDisk()
{
    flushBuffer();
    guarded("write", [&] { file_.file().sync(); });
}

void JournalWriter::priceChanged(const update::PriceChange& change)
{
    ++info_.rows[tableIndex(*change.table)];
    const std::string before = change.before.text(), after = change.after.text();
    appendCsvRecord(buffer_, {change.table->name, change.menuCode, change.code, before, after});
    seal_.add(change.table->name, change.menuCode, change.code, before, after);
    if (buffer_.size() >= kBufferLimit) flushBuffer();
}

void JournalWriter::rowEnded(update::RowOutcome outcome, const update::PlannedRow& planned,
                             const update::StoredPrice& before, const update::StoredPrice& after)
{
    const update::PriceTable& table = update::priceTables[planned.table];
    if (outcome == update::RowOutcome::AlreadyChanged) foundChanged(table);
    if ((outcome == update::RowOutcome::Applied || outcome == update::RowOutcome::Repriced) && after != before)
        priceChanged({&table, planned.menuCode, planned.code, before, after});
}

void JournalWriter::foundChanged(const update::PriceTable& table) { ++info_.alreadyChanged[tableIndex(table)]; }

void JournalWriter::writeTrailer()
{
    write(passRecords(info_));
    write(countRecords(info_));
    info_.seal = seal_.seal(info_);
    write(sealRecords(info_.seal));
    sealed_ = true;
}

void JournalWriter::beforeCommit(const update::PassReport&)
{
    writeTrailer();
    info_.state = JournalState::Pending;
    info_.stateTime = info_.pendingAt = journalTimeNow();
    write(stateRecord(JournalState::Pending, info_.stateTime));
    syncToDisk();
    // A new file is only safe once its folder entry is on disk too.
    if (!platform::syncFolder(files::bytesOf(info_.file.parent_path())))
        throw JournalError(doing("write") + ": the folder cannot be synced");
}

void JournalWriter::committed() noexcept
{
    try {
        info_.state = JournalState::Committed;
        info_.stateTime = info_.committedAt = journalTimeNow();
        write(stateRecord(JournalState::Committed, info_.stateTime));
        syncToDisk();
    } catch (...) {
        // Left "pending": the database tells later that it was committed.
    }
}

void JournalWriter::failed(const firebird::DatabaseSession& session, const std::string& why) noexcept
{
    if (session.commitOutcomeUnknown()) return;
    // Cut off from this side (an interrupt, a server that stopped answering):
    // that is the reason, not the client's words for the closed connection.
    const std::string cut = session.cutReason();
    rolledBack(cut.empty() ? why : cut);
}

void JournalWriter::rolledBack(const std::string& why) noexcept
{
    try {
        if (!sealed_) writeTrailer();
        info_.state = JournalState::RolledBack;
        info_.stateTime = journalTimeNow();
        info_.stateNote = why;
        write(stateRecord(JournalState::RolledBack, info_.stateTime, why));
        syncToDisk();
    } catch (...) {
        // Without "committed" the journal already says nothing was changed.
    }
}

}  // namespace journal
