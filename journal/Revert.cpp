#include "journal/Revert.h"

#include <array>
#include <optional>

#include "firebird/DatabaseAddress.h"
#include "journal/CurrentPrice.h"
#include "journal/JournalLock.h"
#include "journal/JournalFolder.h"
#include "journal/JournalReader.h"
#include "journal/JournalWriter.h"
#include "journal/PricesNow.h"
#include "journal/RepeatGuard.h"
#include "pricing/PriceEnvironment.h"
#include "update/PlanExecutor.h"
#include "update/CountText.h"
#include "update/StoredPrice.h"
#include "update/UpdatePass.h"

namespace journal {
namespace {

// The journal as its folder tells now: decided, in effect, and nobody at
// work on its change. Throws RevertRefused.
JournalInfo revertableNow(const JournalInfo& journal, firebird::DatabaseSession& connected)
{
    const std::string name = journal.file.filename().string();
    JournalListing listing = listJournals(journal.file.parent_path());
    for (const JournalInfo& other : listing.journals) {
        if (!other.running || !sameChange(other, journal)) continue;
        const std::string what = name + " cannot be reverted now: its change is " + runningText(other) +
                                 ". Nothing was changed.";
        if (other.kind == JournalKind::Revert) throw RevertedElsewhere(what, runningText(other));
        throw RevertRefused(what);
    }
    resolvePending(listing, journal, connected);
    JournalInfo now = journal;
    for (const JournalInfo& other : listing.journals)
        if (other.file.filename() == journal.file.filename()) now = other;

    switch (now.state) {
    case JournalState::Incomplete:
    case JournalState::RolledBack:
        throw RevertRefused(name + " changed no price: its pass never committed. Nothing was changed.");
    case JournalState::Pending:
        throw RevertRefused("The database cannot tell whether the pass of " + name +
                            " was committed (every row changed since); nothing was changed.");
    case JournalState::Committed:
    case JournalState::Reverted: break;
    }
    if (!inEffect(now, listing.journals)) {
        const JournalInfo* by = revertOf(now, listing.journals);
        const std::string byWhom = by ? " by " + by->file.filename().string() : std::string();
        throw RevertedElsewhere(name + " was already reverted" +
                                    (by ? " on " + displayTime(by->appliedAt()) + byWhom : std::string()) +
                                    "; nothing was changed.",
                                "already reverted" + byWhom);
    }
    return now;
}

update::StoredPrice exactPrice(const std::string& text, const update::PriceColumn& column, const JournalRow& row)
{
    if (auto price = update::StoredPrice::parse(text, column)) return *price;
    throw RevertRefused("The journal's price " + text + " for " + row.table + " " + row.menuCode + " / " + row.code +
                        " (line " + std::to_string(row.line) + ") is no exact value of the price column now; "
                        "nothing was changed.");
}

std::string nothingToPutBack(const update::PlanCounts& counts)
{
    std::int64_t written = 0, already = 0, leftAlone = 0;
    for (const update::TableOutcomes& table : counts) {
        written += table.written;
        already += table.alreadyChanged;
        leftAlone += table.leftAlone;
    }
    if (written > 0) return {};
    return "nothing to put back: " + update::withThousands(already) + " prices already held their old price, " +
           update::withThousands(leftAlone) + " had changed since";
}

// The revert's plan: the journal's rows reversed (the guard is the price its
// pass stored, the value to store the one it replaced), table by table in the
// pass's order, each table's rows in the journal's order: the order its pass
// wrote them in, so that a revert and a pass of one database (or two
// reverts) meet their shared rows in the same order and never wait for each
// other in a circle. Read again from the file for each table; the rows must
// be those that were checked.
class JournalPlan : public update::PlanSource {
public:
    JournalPlan(const JournalInfo& journal, firebird::DatabaseSession& session) : journal_(journal), session_(session)
    {
    }

    std::uint64_t rowsOf(std::size_t table) const override { return journal_.changedRows[table]; }
    void startTable(std::size_t table) override
    {
        table_ = table;
        if (!columns_[table]) columns_[table] = CurrentPrice(session_, update::priceTables[table]).column();
        rows_.emplace(journal_.file);
    }
    bool next(update::PlannedRow& planned) override
    {
        if (!rows_) return false;
        const char* name = update::priceTables[table_].name;
        while (rows_->next(row_))
            if (row_.table == name) {
                planned = {table_, row_.menuCode, row_.code, exactPrice(row_.after, *columns_[table_], row_),
                           exactPrice(row_.before, *columns_[table_], row_)};
                return true;
            }
        const bool asChecked = rows_->rowsDigest() == journal_.checkedRows;
        rows_.reset();  // the file is not held open while it is marked reverted
        if (!asChecked)
            throw RevertRefused(journal_.file.filename().string() +
                                " was changed while it was being reverted; nothing was changed.");
        return false;
    }

private:
    const JournalInfo& journal_;
    firebird::DatabaseSession& session_;
    std::array<std::optional<update::PriceColumn>, std::size(update::priceTables)> columns_;
    std::size_t table_ = 0;
    std::optional<JournalRows> rows_;
    JournalRow row_;
};

// A row whose guard missed: put back already (by another revert, or a
// backup), or left alone; one that holds the pass's price again is written.
class RevertRules : public update::MissRules {
public:
    explicit RevertRules(firebird::DatabaseSession& session) : session_(session) {}

    void judge(const update::PriceTable& table, const std::vector<update::PlannedRow>& rows,
               std::vector<update::MissVerdict>& verdicts) override
    {
        const std::size_t t = static_cast<std::size_t>(&table - update::priceTables);
        std::vector<std::optional<update::StoredPrice>> now;
        if (rows.size() == 1) {
            if (!current_[t]) current_[t].emplace(session_, table);
            now.push_back(current_[t]->of(rows[0].menuCode, rows[0].code));
        } else {
            std::vector<PricesNow::Key> keys;
            keys.reserve(rows.size());
            for (const update::PlannedRow& row : rows) keys.emplace_back(row.menuCode, row.code);
            if (!pricesNow_[t]) pricesNow_[t].emplace(session_, table);
            now = pricesNow_[t]->of(keys);
        }
        for (std::size_t k = 0; k < rows.size(); ++k) {
            update::MissVerdict& verdict = verdicts[k];
            verdict.now = now[k].value_or(update::StoredPrice{});
            if (now[k] && *now[k] == rows[k].guard) verdict.outcome = update::RowOutcome::Applied;
            else if (now[k] && *now[k] == rows[k].stored) verdict.outcome = update::RowOutcome::AlreadyChanged;
            else verdict.outcome = update::RowOutcome::LeftAlone;
        }
    }

    void writingEnded() override
    {
        for (auto& current : current_) current.reset();
        for (auto& prices : pricesNow_) prices.reset();
    }

private:
    firebird::DatabaseSession& session_;
    std::array<std::optional<CurrentPrice>, std::size(update::priceTables)> current_;
    std::array<std::optional<PricesNow>, std::size(update::priceTables)> pricesNow_;
};

// The revert's journal, and its result counted and listed on the way.
class RevertRecording : public update::PlanRecorder {
public:
    RevertRecording(JournalWriter& undo, RevertResult& result) : undo_(undo), result_(result) {}

    void rowEnded(update::RowOutcome outcome, const update::PlannedRow& planned, const update::StoredPrice& before,
                  const update::StoredPrice& after) override
    {
        undo_.rowEnded(outcome, planned, before, after);
        switch (outcome) {
        case update::RowOutcome::Applied:
        case update::RowOutcome::Repriced: ++result_.restored; break;
        case update::RowOutcome::AlreadyChanged: ++result_.alreadyReverted; break;
        case update::RowOutcome::LeftAlone:
            ++result_.leftAloneCount;
            if (result_.leftAlone.size() < kListedLeftAlone)
                result_.leftAlone.push_back({{update::priceTables[planned.table].name, planned.menuCode, planned.code,
                                              planned.stored.text(), planned.guard.text()},
                                             before.text()});
            break;
        }
    }
    void beforeCommit() override { undo_.beforeCommit(); }
    void committed() noexcept override { undo_.committed(); }
    void rolledBack(const std::string& why) noexcept override { undo_.rolledBack(why); }
    void failed(const firebird::DatabaseSession& session, const std::string& why) noexcept override
    {
        undo_.failed(session, why);
    }

private:
    JournalWriter& undo_;
    RevertResult& result_;
};

class NoProgress : public update::PassObserver {
public:
    void tableStarted(const std::string&) override {}
    void rowCountKnown(std::int64_t) override {}
    void rowDone() override {}
};

}  // namespace

JournalInfo checkRevertable(const std::filesystem::path& journalFile, firebird::DatabaseSession& connected)
{
    const JournalInfo told = readJournalInfo(journalFile);
    const std::string name = journalFile.filename().string();
    JournalInfo connectedTo;
    identifyDatabase(connectedTo, connected, told.database);
    if (!sameDatabase(told, connectedTo))
        throw RevertRefused(name + " belongs to the database " + told.databaseId + ", not to " +
                            connectedTo.databaseId + "; nothing was changed.");
    JournalInfo journal = revertableNow(told, connected);
    const JournalCheck checked = checkJournalRows(journal, connected);
    journal.checkedRows = checked.rowsDigest;
    journal.checkedSealed = checked.sealed;
    return journal;
}

RevertResult revertJournal(const JournalInfo& journal, firebird::DatabaseSession& connected, int lockWaitSeconds,
                           const std::string& program, const RunStamp& run, update::PassObserver* progress)
{
    const pricing::PriceEnvironment exactPrices;  // the engine converts the prices put back in this thread
    JournalInfo header = journal;
    header.kind = JournalKind::Revert;
    header.reverts = journal.file.filename().string();
    header.changedRows = {};
    header.alreadyChanged = {};
    header.state = JournalState::Incomplete;
    header.stateNote.clear();
    header.program = program;
    header.run = run;
    header.running = false;
    // The database as it is known now (an earlier version's journal may name
    // it otherwise): its lock and the revert's journal are those of a pass.
    identifyDatabase(header, connected, journal.database);

    RevertResult result;
    std::optional<JournalWriter> undo;
    {
        // Looked at again under the lock: another program may have reverted
        // it since it was checked, or be reverting it now.
        const std::filesystem::path folder = journal.file.parent_path();
        JournalLock lock(folder, databaseKey(header));
        revertableNow(journal, connected);
        undo.emplace(folder, header);
    }
    result.journal = undo->file();
    JournalPlan plan(journal, connected);
    RevertRules rules(connected);
    RevertRecording recording(*undo, result);
    NoProgress noProgress;
    update::ExecutionSettings execution;
    execution.lockWaitSeconds = lockWaitSeconds;
    execution.writingIsAPhase = false;
    execution.stoppedNote = RevertStopped().what();
    execution.unchangedNote = nothingToPutBack;
    update::PlanExecutor executor(connected, plan, rules, recording, progress ? *progress : noProgress, execution);
    switch (executor.run()) {
    case update::PlanOutcome::Stopped: throw RevertStopped();
    case update::PlanOutcome::NothingToDo: return result;
    case update::PlanOutcome::Committed:
    case update::PlanOutcome::RolledBack: break;
    }
    markReverted(journal.file, result.journal.filename().string());
    return result;
}

}  // namespace journal
