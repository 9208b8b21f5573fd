#pragma once
// Writes a plan (Plan.h) in one transaction, and everything after the read
// that a pass and a revert share: the write order (the tables as priceTables
// lists them, each table's rows as the plan gives them), one PriceWriter per
// table, what becomes of a row whose guard missed (MissRules), the check that
// the engine stored what the plan says, stop requests and progress, the
// commit, and telling the recorder every row's outcome and how it all ended.
//
// A row applied as planned must come back as exactly its planned value;
// anything else (a trigger or a rule of the database that alters prices)
// fails the whole plan with nothing changed (StoredOtherwise). A row the
// rules repriced is recorded as what the engine stored.
#include <array>
#include <memory>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "firebird/DatabaseSession.h"
#include "update/PassObserver.h"
#include "update/Plan.h"
#include "update/PriceTables.h"
#include "update/PriceWriter.h"
#include "update/StoredPrice.h"

namespace update {

// Told how each planned row ended, in plan order, then how the plan ended.
class PlanRecorder {
public:
    virtual ~PlanRecorder() = default;
    // before/after: what the row held and holds now; for AlreadyChanged and
    // LeftAlone, what it held when looked at (null when it is gone).
    virtual void rowEnded(RowOutcome outcome, const PlannedRow& planned, const StoredPrice& before,
                          const StoredPrice& after) = 0;
    // Every row is written and the commit comes next; throwing here rolls
    // everything back.
    virtual void beforeCommit() = 0;
    // The commit has returned; the prices are changed now.
    virtual void committed() noexcept = 0;
    // Nothing was changed, by design (nothing to do, a preview), and why.
    virtual void rolledBack(const std::string& why) noexcept = 0;
    // Ended by a failure or a stop on this session; the commit may have been
    // cut off on its way (DatabaseSession::commitOutcomeUnknown).
    virtual void failed(const firebird::DatabaseSession& session, const std::string& why) noexcept = 0;
};

// What a row whose guard missed is now.
struct MissVerdict {
    // Applied: it holds its guard again, written as planned. Repriced:
    // written as `again` instead. AlreadyChanged: it holds its planned value.
    // LeftAlone: not written.
    RowOutcome outcome = RowOutcome::Applied;
    StoredPrice now;     // what it holds; null when it is gone
    PlannedRow again{};  // for Repriced: guard = now, stored = its new value
};

// The guard-miss rules of one kind of plan.
class MissRules {
public:
    virtual ~MissRules() = default;
    // The rows as they are now, one verdict each, in `verdicts`: the first
    // surely missed its guard, the others follow it in its block (read in the
    // same look so that a mass change costs a few statements per block).
    virtual void judge(const PriceTable& table, const std::vector<PlannedRow>& rows,
                       std::vector<MissVerdict>& verdicts) = 0;
    // Called before the writing transaction ends: its statements end first.
    virtual void writingEnded() {}
};

// A row that the engine stored otherwise than planned.
class StoredOtherwise : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class PlanOutcome {
    Committed,
    Stopped,       // the observer asked; nothing was changed
    NothingToDo,   // ExecutionSettings::unchangedNote said so; nothing was changed
    RolledBack,    // rollBackAtEnd: every row written, then rolled back
};

struct TableOutcomes {
    std::int64_t written = 0;  // applied or repriced
    std::int64_t changed = 0;  // of those, rows whose stored price is now different
    std::int64_t repriced = 0;
    std::int64_t alreadyChanged = 0;
    std::int64_t leftAlone = 0;
};
using PlanCounts = std::array<TableOutcomes, std::size(priceTables)>;

struct ExecutionSettings {
    // The longest a row held by another transaction is waited for.
    int lockWaitSeconds = 10;
    // Write every row, then roll it all back (a preview); the recorder is
    // told nothing of the end.
    bool rollBackAtEnd = false;
    // How the rows reach the engine; unset: the cheapest for the connection.
    std::optional<WriteWay> writeWay = {};
    // The observer told of the writing phase (PassObserver::phaseStarted):
    // for a plan that followed a reading phase.
    bool writingIsAPhase = true;
    // What the recorder is told when the writing ends by a stop.
    std::string stoppedNote = "stopped before the end";
    // Once every row is written: a reason to roll back instead of committing,
    // for a plan that changed nothing it should have; empty to commit.
    std::string (*unchangedNote)(const PlanCounts&) = nullptr;
};

class PlanExecutor {
public:
    PlanExecutor(firebird::DatabaseSession& session, PlanSource& plan, MissRules& rules, PlanRecorder& recorder,
                 PassObserver& observer, ExecutionSettings settings);
    ~PlanExecutor();
    PlanExecutor(const PlanExecutor&) = delete;
    PlanExecutor& operator=(const PlanExecutor&) = delete;

    // The way of writing and each table's statements, ahead of the writing
    // transaction (in whatever transaction is open), so that rows are held
    // as briefly as can be. run() does it when it was not done.
    void prepare();
    // The session connected, in no transaction: the writing transaction, the
    // rows, the commit (or the rollback) and the recorder told how it ended.
    // Whatever is thrown is thrown on, after a rollback, the recorder told.
    PlanOutcome run();

    const PlanCounts& counts() const { return counts_; }

private:
    struct Table;
    void prepareTables();
    // False when stopped.
    bool write();
    void endWriting();

    firebird::DatabaseSession& session_;
    PlanSource& plan_;
    MissRules& rules_;
    PlanRecorder& recorder_;
    PassObserver& observer_;
    const ExecutionSettings settings_;
    std::vector<std::unique_ptr<Table>> tables_;  // one for each of priceTables, once prepared
    PlanCounts counts_{};
};

// Tells the recorder of a failure that is being thrown (std::current_exception):
// failed(session, its message), or rolledBack("unexpected failure") for
// anything that is no std::exception. Call from a catch block.
void recordFailure(PlanRecorder& recorder, const firebird::DatabaseSession& session) noexcept;

// Ends whatever transaction is open, after a failure or a stop.
void rollBackQuietly(firebird::DatabaseSession& session) noexcept;

}  // namespace update
