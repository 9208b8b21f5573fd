/*
 * Carries a plan's rows into the price tables inside one transaction and keeps account of how they
 * end. run() gives each table that has rows a writer, and write() feeds it; the writer answers
 * through handlers, sometimes many rows later. A handler matches the answer to the waiting row,
 * counts it and tells the recorder and the observer. Rows whose guard missed go to the rules,
 * whose verdict has them written again or closed. Statements are released before the transaction
 * ends, and a failure up to and including the commit leads to a rollback, a word to the recorder
 * and a rethrow.
 */
#include "update/PlanExecutor.h"

#include <deque>
#include <exception>
#include <utility>

#include "update/UpdatePass.h"

namespace update {
namespace {

PriceWrite writeOf(const PlannedRow& row) { return {row.menuCode, row.code, row.guard, row.stored}; }

std::string storedOtherwiseMessage(const PriceTable& table, const PlannedRow& row, const StoredPrice& after)
{
    return "The database stored " + after.text() + " for " + rowName(table, row.menuCode, row.code) + " where " +
           row.stored.text() + " was to be stored (a trigger or a rule of the database changes prices); " +
           "nothing was changed.";
}

}  // namespace

// One table's writer and the rows handed to it whose outcome is not told yet,
// oldest first.
struct PlanExecutor::Table {
    struct InFlight {
        PlannedRow planned;
        bool repriced = false;
        bool ended = false;
        StoredPrice lookedAt;  // a row a second look left alone: what it held
    };

    Table(PlanExecutor& executor, std::size_t index) : executor(executor), index(index), table(priceTables[index]) {}

    PlanExecutor& executor;
    std::size_t index;
    const PriceTable& table;
    std::optional<PriceWriter> writer;
    std::deque<InFlight> flight;
    std::size_t hint = 0;  // where the next outcome is looked for first

    // The writer tells outcomes in the order rows were given; a row given
    // again (repriced) keeps its key. Looked for from where the last one was.
    InFlight& find(const PriceWrite& write)
    {
        const std::size_t size = flight.size();
        for (std::size_t n = 0; n < size; ++n) {
            // The hint can equal the size when the last row was the latest match, and the modulo
            // takes it back to the front: with 4 rows and hint 3 the places tried are 3, 0, 1, 2.
            // Wrapping also finds an earlier row after secondLooks() has moved the hint past it.
            const std::size_t at = (hint + n) % size;
            InFlight& row = flight[at];
            if (!row.ended && row.planned.code == write.code && row.planned.menuCode == write.menuCode) {
                hint = at + 1;
                return row;
            }
        }
        throw std::logic_error("The writer told of a row it was not given: " +
                               rowName(table, write.menuCode, write.code));
    }

    // Closes a row. The loop at the end may destroy it, so the recorder is told first, and a
    // caller must not touch the row, or anything inside it, afterwards.
    void end(InFlight& row, RowOutcome outcome, const StoredPrice& before, const StoredPrice& after)
    {
        TableOutcomes& counts = executor.counts_[index];
        switch (outcome) {
        // A repriced row was written as well, so it counts twice over: three applied rows and one
        // repriced give written 4, repriced 1.
        case RowOutcome::Repriced: ++counts.repriced; [[fallthrough]];
        case RowOutcome::Applied:
            ++counts.written;
            if (after != before) ++counts.changed;
            break;
        case RowOutcome::AlreadyChanged: ++counts.alreadyChanged; break;
        case RowOutcome::LeftAlone: ++counts.leftAlone; break;
        }
        row.ended = true;
        executor.recorder_.rowEnded(outcome, row.planned, before, after);
        executor.observer_.rowDone();
        // Rows leave only from the front; one that ended behind an open row stays until that one
        // ends. Each removal moves the others down a place and the hint with them: after two
        // removals hint 3 is 1.
        while (!flight.empty() && flight.front().ended) {
            flight.pop_front();
            if (hint > 0) --hint;
        }
    }

    // The rows as they are now, judged by the rules.
    std::vector<MissVerdict> judge(const std::vector<PriceWrite>& writes)
    {
        std::vector<PlannedRow> rows;
        rows.reserve(writes.size());
        for (const PriceWrite& write : writes) rows.push_back({index, write.menuCode, write.code, write.guard, write.exact});
        // One verdict per row from the start, so callers can index by row; an entry the rules
        // leave untouched reads as Applied, the default.
        std::vector<MissVerdict> verdicts(rows.size());
        executor.rules_.judge(table, rows, verdicts);
        return verdicts;
    }

    PriceWriter::Handlers handlers()
    {
        PriceWriter::Handlers handlers{
            [this](const PriceWrite& write, const StoredPrice& after) {
                InFlight& row = find(write);
                // Only a row written as planned is held to the planned value. The throw travels
                // out through the writer's add() or flush() to run(), which rolls back.
                if (!row.repriced && after != row.planned.stored)
                    throw StoredOtherwise(storedOtherwiseMessage(table, row.planned, after));
                // The write's guard, not the planned one: for a repriced row it is the price found
                // at the second look, which the new one replaced.
                end(row, row.repriced ? RowOutcome::Repriced : RowOutcome::Applied, write.guard, after);
            },
            [this](const PriceWrite& write) -> std::optional<PriceWrite> {
                InFlight& row = find(write);
                const MissVerdict verdict = judge({write}).front();
                switch (verdict.outcome) {
                case RowOutcome::Applied: return write;
                // The mark is never taken back: if the new guard misses too and the next verdict
                // is Applied, the row still ends as Repriced.
                case RowOutcome::Repriced: row.repriced = true; return writeOf(verdict.again);
                case RowOutcome::AlreadyChanged:
                case RowOutcome::LeftAlone: end(row, verdict.outcome, verdict.now, verdict.now); break;
                }
                return std::nullopt;
            },
            [this](const PriceWrite& write) { end(find(write), RowOutcome::AlreadyChanged, write.exact, write.exact); },
            [this](const std::vector<PriceWrite>& ahead) { return secondLooks(ahead); }};
        handlers.leftAlone = [this](const PriceWrite& write) {
            InFlight& row = find(write);
            end(row, RowOutcome::LeftAlone, row.lookedAt, row.lookedAt);
        };
        return handlers;
    }

    // Judges the waiting rows in one go and only answers, look k for row k. No row is ended here,
    // because rows before it may still be open and the recorder hears of them in plan order.
    std::vector<SecondLook> secondLooks(const std::vector<PriceWrite>& ahead)
    {
        const std::vector<MissVerdict> verdicts = judge(ahead);
        std::vector<SecondLook> looks(ahead.size());
        for (std::size_t k = 0; k < ahead.size(); ++k) {
            const MissVerdict& verdict = verdicts[k];
            switch (verdict.outcome) {
            case RowOutcome::Applied: break;
            case RowOutcome::Repriced:
                // Marked now, since the new write may succeed without another miss, and the
                // applied handler would then compare it with the planned value.
                find(ahead[k]).repriced = true;
                looks[k] = {SecondLook::Verdict::Again, writeOf(verdict.again)};
                break;
            case RowOutcome::AlreadyChanged: looks[k].verdict = SecondLook::Verdict::AlreadyChanged; break;
            case RowOutcome::LeftAlone: {
                looks[k].verdict = SecondLook::Verdict::LeftAlone;
                find(ahead[k]).lookedAt = verdict.now;  // told in its turn (Handlers::leftAlone)
                break;
            }
            }
        }
        return looks;
    }
};

PlanExecutor::PlanExecutor(firebird::DatabaseSession& session, PlanSource& plan, MissRules& rules,
                           PlanRecorder& recorder, PassObserver& observer, ExecutionSettings settings)
    : session_(session), plan_(plan), rules_(rules), recorder_(recorder), observer_(observer),
      settings_(std::move(settings))
{
}

// Defined here because destroying the tables needs the complete Table type.
PlanExecutor::~PlanExecutor() = default;

void PlanExecutor::prepare()
{
    if (!tables_.empty()) return;
    try {
        prepareTables();
    } catch (...) {
        tables_.clear();  // prepared statements end before the transaction does
        throw;
    }
}

void PlanExecutor::prepareTables()
{
    for (std::size_t t = 0; t < std::size(priceTables); ++t) {
        // A table without rows gets its entry too, only no writer. The handlers capture the
        // Table's address, which stays put when the vector grows because the Table is held by
        // pointer.
        tables_.push_back(std::make_unique<Table>(*this, t));
        const std::uint64_t rows = plan_.rowsOf(t);
        if (rows == 0) continue;
        Table& table = *tables_.back();
        const WriteWay way = settings_.writeWay.value_or(cheapestWayFor(session_, table.table));
        table.writer.emplace(session_, table.table, settings_.lockWaitSeconds, table.handlers(), way);
        table.writer->expectRows(static_cast<std::size_t>(rows));
        // One row is read just to prepare the statements; write() starts the table again, so that
        // row is handed out a second time and written then.
        plan_.startTable(t);
        PlannedRow first;
        if (plan_.next(first)) table.writer->prepare(writeOf(first));
    }
}

bool PlanExecutor::write()
{
    if (settings_.writingIsAPhase) observer_.phaseStarted(PassPhase::Writing);
    for (const std::unique_ptr<Table>& table : tables_) {
        observer_.tableStarted(table->table.name);
        if (!table->writer) continue;
        observer_.rowCountKnown(static_cast<std::int64_t>(plan_.rowsOf(table->index)));
        plan_.startTable(table->index);
        for (PlannedRow row; plan_.next(row);) {
            // Queued before add(), which may write the row at once and call a handler that looks
            // for it here.
            table->flight.push_back({row, false, false, {}});
            table->writer->add(writeOf(row));
            if (observer_.stopRequested()) return false;
        }
        table->writer->flush();
        table->writer.reset();
    }
    // Catches a stop asked for during the last flush, while everything can still be rolled back.
    return !observer_.stopRequested();
}

// Prepared statements end before the transaction does.
void PlanExecutor::endWriting()
{
    // Reached twice when beforeCommit() or the commit throws, so both steps must bear repeating.
    tables_.clear();
    rules_.writingEnded();
}

PlanOutcome PlanExecutor::run()
{
    try {
        session_.startTransaction(passTransaction());
        prepare();
        const bool written = write();
        endWriting();
        if (!written) {
            session_.rollback();
            recorder_.failed(session_, settings_.stoppedNote);
            return PlanOutcome::Stopped;
        }
        // Asked before rollBackAtEnd, so a preview for which a note is given ends as NothingToDo
        // and the recorder is told why.
        const std::string unchanged = settings_.unchangedNote ? settings_.unchangedNote(counts_) : std::string();
        if (!unchanged.empty()) {
            session_.rollback();
            recorder_.rolledBack(unchanged);
            return PlanOutcome::NothingToDo;
        }
        if (settings_.rollBackAtEnd) {
            session_.rollback();
            return PlanOutcome::RolledBack;
        }
        recorder_.beforeCommit();
        session_.commit();
    } catch (...) {
        endWriting();
        rollBackQuietly(session_);
        // The exception caught inside rollBackQuietly(), if there was one, is finished by now, so
        // the current exception is again the one that brought us here.
        recordFailure(recorder_, session_);
        throw;
    }
    // Committed: whatever happens from here on, the prices are changed.
    recorder_.committed();
    return PlanOutcome::Committed;
}

void recordFailure(PlanRecorder& recorder, const firebird::DatabaseSession& session) noexcept
{
    try {
        // Rethrown only to sort it by type; with no exception being handled this would terminate
        // the program.
        throw;
    } catch (const std::exception& failure) {
        recorder.failed(session, failure.what());
    } catch (...) {
        recorder.rolledBack("unexpected failure");
    }
}

void rollBackQuietly(firebird::DatabaseSession& session) noexcept
{
    try {
        session.rollback();
    } catch (...) {
        // The engine rolls back what a lost connection left open.
    }
}

}  // namespace update
