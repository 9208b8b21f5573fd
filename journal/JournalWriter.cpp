/*
 * Turns the events of a pass into one CSV file, gathered in a buffer and written in blocks. With a
 * plan, the calls run from planRow() through planComplete() and plan() to rowEnded() for the
 * planned rows; without one, rowEnded() itself lists the changed prices. Both ways feed the
 * running seal and the counts in info_, which writeTrailer() then fixes in the file.
 * beforeCommit() puts all of it on disk as pending, and committed() or rolledBack() appends the
 * final state.
 */
#include "journal/JournalWriter.h"

#include <chrono>
#include <cstdio>

#include "journal/Csv.h"
#include "journal/JournalRecords.h"
#include "platform/LocalTime.h"
#include "platform/ThisProcess.h"

namespace journal {
namespace {

// The buffer goes to the file once it reaches this size, so a long plan does not pile up in memory
// and short rows do not cost a write each.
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
    // An unknown name must throw, since the result is used as an index into the per-table counts.
    if (const auto index = tableIndexNamed(table.name)) return *index;
    throw JournalError(std::string("No price table is named ") + table.name);
}

}  // namespace

JournalWriter::JournalWriter(const std::filesystem::path& folder, JournalInfo info) : info_(std::move(info))
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw JournalError("Unable to create the journal folder " + files::bytesOf(folder) + ": " + ec.message());
    // Set over whatever the caller's info held, before the file name is built, because the name
    // takes in the process id.
    info_.format = kJournalFormat;
    info_.started = journalTimeNow();
    info_.host = platform::hostName();
    info_.process = platform::processId();
    const std::string stem =
        std::string(kindName(info_.kind)) + "-" + stampForFileName() + "-" + std::to_string(info_.process);
    // The first try has no number, the next ones end in "-2", "-3" and so on, until a file that
    // did not exist is made. After the 1000th name is refused the constructor gives up.
    for (int n = 1; !file_.valid(); ++n) {
        info_.file = folder / (stem + (n > 1 ? "-" + std::to_string(n) : std::string()) + ".csv");
        std::optional<platform::File> made =
            guarded("create", [&] { return platform::File::createNew(files::bytesOf(info_.file)); });
        if (made) file_ = files::Handle(std::move(*made));
        else if (n == 1000) throw JournalError(doing("create") + ": File exists");
    }
    // Held while the pass runs, so nobody resolves or marks it meanwhile.
    files::tried([&] { file_.file().tryLock(platform::File::Lock::Exclusive); });
    // The destructor does not run for an object whose constructor throws, so a journal left
    // without its header or its running mark is removed here by hand.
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
    // The file is closed first, so the mark stays for as long as this writer holds the journal
    // open.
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
    // flushed_ grows only when the write did not throw. flushed_ + buffer_.size() is thus the file
    // position of the next byte, which planRow() relies on to note where a table begins.
    guarded("write", [&] { file_.file().write(buffer_); });
    flushed_ += buffer_.size();
    buffer_.clear();
}

void JournalWriter::syncToDisk()
{
    flushBuffer();
    guarded("write", [&] { file_.file().sync(); });
}

void JournalWriter::listChanged(const update::PriceChange& change)
{
    listsChanges_ = true;  // and no plan after it (planRow)
    ++info_.changedRows[tableIndex(*change.table)];
    // The same two texts go into the file and into the seal, so that a reader taking in the row's
    // cells arrives at the same digest.
    const std::string before = change.before.text(), after = change.after.text();
    appendCsvRecord(buffer_, {change.table->name, change.menuCode, change.code, before, after});
    seal_.add(change.table->name, change.menuCode, change.code, before, after);
    if (buffer_.size() >= kBufferLimit) flushBuffer();
}


void JournalWriter::planRow(const update::PlannedRow& row)
{
    const std::size_t t = row.table;
    if (listsChanges_ || sealed_) throw JournalError(doing("write") + ": a plan after prices changed");
    // Tables may be skipped but not returned to: after a row of table 2, one of table 3 is taken
    // and one of table 1 refused. Each table's rows then lie together in the file, and a start
    // position and a count are enough to find them.
    if (planComplete_ || t >= std::size(update::priceTables) || t < planTable_ || (t > planTable_ && planned_[t].rows > 0))
        throw JournalError(doing("write") + ": a planned row out of the write order");
    PlannedTable& table = planned_[t];
    if (table.rows == 0) {
        // Taken before the row is appended, so it points at the row's first byte: with 66,000
        // bytes flushed and 1,200 waiting, the table begins at 67,200.
        table.at = flushed_ + buffer_.size();
        if (!row.stored.isNull()) table.column = update::PriceColumn::of(row.stored);
    }
    // The first row's stored price sets the type for its whole table. If that price is Null the
    // column stays empty, equals no type, and the row is refused below.
    const auto ofColumn = [&](const update::StoredPrice& price) {
        return !price.isNull() && table.column == update::PriceColumn::of(price);
    };
    if (!ofColumn(row.guard) || !ofColumn(row.stored) || row.stored.isNull())
        throw JournalError(doing("write") + std::string(": a planned price of ") + update::priceTables[t].name +
                           " is not of its column's type");
    // From here on the row is accepted; a row refused above is not counted, written or taken into
    // the digest.
    planning_ = true;
    planTable_ = t;
    ++table.rows;
    ++info_.planned[t];
    const std::string guard = row.guard.text(), stored = row.stored.text();
    appendCsvRecord(buffer_, {update::priceTables[t].name, row.menuCode, row.code, guard, stored});
    // The digest takes the texts as written, so PlanStream can compare what it reads back with
    // them.
    table.digest.add(row.menuCode, row.code, guard, stored);
    if (buffer_.size() >= kBufferLimit) flushBuffer();
}

void JournalWriter::planComplete()
{
    // The plan is read back from the file, so its last rows must leave the buffer first. The
    // flushed size is then where the plan ends, and records written later lie beyond it.
    flushBuffer();
    // planning_ is set here too, so that a plan without a single row still counts as a plan and
    // rowEnded() does not fall back to listing changes.
    planning_ = planComplete_ = true;
    planEnd_ = flushed_;
}

update::PlanSource& JournalWriter::plan()
{
    if (!planComplete_) throw JournalError(doing("read") + ": the plan is not complete");
    if (!plan_) plan_ = std::make_unique<PlanStream>(file_, info_.file, planEnd_, planned_);
    return *plan_;
}

void JournalWriter::rowEnded(update::RowOutcome outcome, const update::PlannedRow& planned,
                             const update::StoredPrice& before, const update::StoredPrice& after)
{
    if (!planning_) {
        // No plan: the journal lists what changed.
        const update::PriceTable& table = update::priceTables[planned.table];
        if (outcome == update::RowOutcome::AlreadyChanged) ++info_.alreadyChanged[tableIndex(table)];
        if ((outcome == update::RowOutcome::Applied || outcome == update::RowOutcome::Repriced) && after != before)
            listChanged({&table, planned.menuCode, planned.code, before, after});
        return;
    }
    const std::size_t t = planned.table;
    // The row's table must still have planned rows without an outcome, and the tables from the
    // last one told up to it must be finished. With 3, 0 and 2 rows planned, table 2 may follow
    // once table 0 has had its 3 outcomes, not after 2.
    bool inOrder = planComplete_ && !sealed_ && t < std::size(update::priceTables) && t >= endedTable_ && ended_[t] < planned_[t].rows;
    for (std::size_t k = endedTable_; inOrder && k < t; ++k) inOrder = ended_[k] == planned_[k].rows;
    if (!inOrder) throw JournalError(doing("write") + ": a row's outcome out of the plan's order");
    endedTable_ = t;
    ++ended_[t];
    const char* name = update::priceTables[t].name;
    if (outcome == update::RowOutcome::Applied &&
        ((!before.isNull() && before != planned.guard) || (!after.isNull() && after != planned.stored)))
        outcome = update::RowOutcome::Repriced;  // the journal says what was stored
    Deviation record{outcome, name, planned.menuCode, planned.code, {}, {}, 0};
    switch (outcome) {
    case update::RowOutcome::Applied:
        // The planned row in the file already states this change, so only the seal takes it in.
        seal_.add(name, planned.menuCode, planned.code, planned.guard.text(), planned.stored.text());
        return;
    case update::RowOutcome::Repriced:
        // Null means the price was not read, so the planned one stands in for it.
        record.before = (before.isNull() ? planned.guard : before).text();
        record.after = (after.isNull() ? planned.stored : after).text();
        seal_.add(name, planned.menuCode, planned.code, record.before, record.after);
        ++info_.repriced[t];
        break;
    case update::RowOutcome::AlreadyChanged:
        record.before = (before.isNull() ? planned.stored : before).text();
        ++info_.alreadyChanged[t];
        break;
    case update::RowOutcome::LeftAlone:
        record.before = before.text();
        ++info_.leftAlone[t];
        break;
    }
    // A repriced row went into the seal above with its real prices. The other two kinds go in
    // here, so each outcome is sealed once, in the order told.
    if (outcome != update::RowOutcome::Repriced)
        seal_.addUnchanged(deviationTag(outcome), name, planned.menuCode, planned.code, record.before);
    write(deviationRecord(record));
}

void JournalWriter::sealUntold()
{
    // A stream of its own, since the executor's may have stopped in the middle of a table.
    PlanStream rest(file_, info_.file, planEnd_, planned_);
    update::PlannedRow row;
    for (std::size_t t = 0; t < std::size(update::priceTables); ++t) {
        if (ended_[t] == planned_[t].rows) continue;
        rest.startTable(t);
        // The rows already told are read but passed over: with 5 planned and 3 told, rows 4 and 5
        // are sealed. Reading from the first row to the last also lets the stream check the
        // table's digest, and it throws if the plan was edited.
        for (std::uint64_t n = 0; rest.next(row);)
            if (++n > ended_[t])
                seal_.add(update::priceTables[t].name, row.menuCode, row.code, row.guard.text(), row.stored.text());
    }
}

void JournalWriter::writeTrailer()
{
    if (planning_) {
        // The pass may stop while it is still planning; sealUntold() needs the rows in the file
        // and their end known.
        if (!planComplete_) planComplete();
        sealUntold();
        // Changed: every planned row but those found changed or left alone.
        for (std::size_t t = 0; t < std::size(update::priceTables); ++t)
            info_.changedRows[t] = info_.planned[t] - info_.alreadyChanged[t] - info_.leftAlone[t];
    }
    write(passRecords(info_));
    write(countRecords(info_));
    info_.seal = seal_.seal(info_);
    write(sealRecords(info_.seal));
    // From now on planRow() and rowEnded() with a plan throw, and rolledBack() does not write a
    // second trailer.
    sealed_ = true;
}

void JournalWriter::beforeCommit()
{
    writeTrailer();
    info_.state = JournalState::Pending;
    info_.stateTime = info_.pendingAt = journalTimeNow();
    write(stateRecord(JournalState::Pending, info_.stateTime));
    // "pending" has to be on disk before the commit starts: if the machine fails during it, the
    // journal still shows that the outcome must be looked up. A failure here throws, so the commit
    // is not reached with an incomplete journal.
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
    // Nothing is written, because "rolled back" could be false here.
    if (session.commitOutcomeUnknown()) return;
    // Cut off from this side (an interrupt, a server that stopped answering):
    // that is the reason, not the client's words for the closed connection.
    const std::string cut = session.cutReason();
    rolledBack(cut.empty() ? why : cut);
}

void JournalWriter::rolledBack(const std::string& why) noexcept
{
    try {
        // When beforeCommit() has already run, the trailer is there and only the new state follows
        // the "pending" record.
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
