#pragma once
// Writes new prices into one table, in the order they are added, each row
// guarded by the price its new one was computed from:
//
//   UPDATE MAS_PLU SET M_Price = :new WHERE M_MENUCODE = :menu AND M_CODE = :code
//     AND M_Price = :guard RETURNING M_Price
//
// so a price that another connection changed and committed since it was read
// is never overwritten from the old value (no lost update). Many rows go in
// one execution (see WriteBlocks.h).
//
// Every new price is the exact value the engine is to store, in the column's
// own type, worked out when the pass planned (StoredValues.h, where it is
// proved equal to what the literal statement stores): the writer binds it as
// it is and predicts nothing. The engine still hands back what it stored (or,
// in counted runs, counts the rows it updated), so the caller can check it
// against the plan.
//
// A row whose guard missed is one of two things. Holding exactly the new
// price, it met this very change made by another pass: `alreadyChanged`, and
// it is left as it is. Otherwise it is handed to `missed`, which reads it
// again and may return a new write for it; that is written before any later
// row, so rows are always taken in the order given (see PriceTables.h).
//
// A row held by another transaction is tried again until it has waited
// `lockWaitSeconds` (counted from the start of the execution that met it),
// then the writing ends with UpdateStatementError naming the row; so does a
// row the engine refuses. The rows before it stay written in the transaction.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "firebird/DatabaseSession.h"
#include "firebird/PreparedStatement.h"
#include "update/PriceTables.h"
#include "update/StoredPrice.h"

namespace update {

// An update statement failed; what() names the row and what to do, then
// gives the engine's own message.
class UpdateStatementError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PriceWrite {
    std::string menuCode;
    std::string code;
    StoredPrice guard;  // the price now stored, that the new one replaces
    // The new price, exactly as it is to be stored: of the guard's kind and
    // scale (the column's own type), never null.
    StoredPrice exact;
};

// A second look at a row that will not take its write as it is, told by the
// caller: see PriceWriter::Handlers::lookAhead.
struct SecondLook {
    enum class Verdict {
        Unchanged,       // still holds its guard: written as it is
        AlreadyChanged,  // holds exactly the new price: `alreadyChanged` in its turn, left as it is
        Again,           // written as `again` instead
        LeftAlone,       // not written: `leftAlone` in its turn
    };
    Verdict verdict = Verdict::Unchanged;
    PriceWrite again = {};
};

// How rows reach the engine: a statement per row, or the one block form of
// each kind of connection (chosen by cheapestWayFor). A block the engine will
// not prepare or run gives way to the next smaller form, in the end to a
// statement per row.
enum class WriteWay {
    // A guarded update per row, handing back what the engine stored: the way
    // of last resort, and in process the way of a table with an active trigger.
    PerRow,
    // In process: runs of plain guarded updates, 32 rows to a call into the
    // engine, checked by the engine's count of updates to the table (see
    // PriceWriter::writeCounted); outside a transaction, which a run's
    // savepoint needs, rows go one by one. Only for a table with no active
    // trigger, which could store other than it was given.
    Counted,
    // A server close by: blocks of 64 rows in typed parameters, each row
    // handing back what the engine stored.
    Typed,
    // A server far away (a round trip of half a millisecond or more):
    // thousands of rows packed into long text parameters per round trip, the
    // engine checking each stored price against the new one and handing back
    // any that differs.
    Packed,
};

// The cheapest way to write the table on this connection. In process it
// reads the table's active triggers from the database: a table with one is
// written row by row.
WriteWay cheapestWayFor(firebird::DatabaseSession& session, const PriceTable& table);

class PriceWriter {
public:
    struct Handlers {
        // The guard held: `after` is what the engine stored.
        std::function<void(const PriceWrite&, const StoredPrice& after)> applied;
        // The guard missed: the row is gone or its price changed; a new write
        // for it, or nothing to leave it alone.
        std::function<std::optional<PriceWrite>(const PriceWrite&)> missed;
        // The guard missed and the row holds exactly the new price already.
        // Unset: such a row counts as missed.
        std::function<void(const PriceWrite&)> alreadyChanged = {};
        // A block stopped at a row whose guard missed: that row and the rows
        // queued after it, read again in one go, each with its verdict; the
        // first is known to have missed (and not to have held the new price
        // then). So that a mass change made under the writer costs a few
        // statements per block, not a few per row, and a long block is sent
        // again once rather than once per changed row. A row given again that
        // misses once more goes to `missed`. Unset: each missed row goes to
        // `missed` on its own.
        std::function<std::vector<SecondLook>(const std::vector<PriceWrite>&)> lookAhead = {};
        // A row a second look left alone, in its turn. (A row for which
        // `missed` returns nothing is left alone too, told through `missed`.)
        std::function<void(const PriceWrite&)> leftAlone = {};
    };
    // Each row's outcome is told in the order the rows were added, whatever
    // the way of writing and whatever a second look found ahead: `applied`,
    // `alreadyChanged`, `leftAlone`, or `missed` (followed, for the write it
    // returns, by that write's outcome).

    // The session must be in a transaction that waits for locks; its own wait
    // should be short (about a second), since this class bounds the whole
    // wait for a row by lockWaitSeconds. `way`: see WriteWay; Counted is
    // for a table without an active trigger only.
    PriceWriter(firebird::DatabaseSession& session, const PriceTable& table, int lockWaitSeconds, Handlers handlers,
                WriteWay way);
    ~PriceWriter();
    PriceWriter(const PriceWriter&) = delete;
    PriceWriter& operator=(const PriceWriter&) = delete;

    // How many rows are coming, before the first is added: packed blocks are
    // sized for them (see packedPartsFor in WriteBlocks.h).
    void expectRows(std::size_t rows);
    // Prepares the block for rows like `first` ahead of the writing (no row
    // is taken), so the writing transaction spends no round trip on it.
    void prepare(const PriceWrite& first) { prepareBlock(first); }
    // A new price that is null or not of its guard's type is the caller's
    // fault: std::logic_error, nothing written.
    void add(PriceWrite write);
    // Writes whatever is still queued.
    void flush();

    WriteWay way() const { return way_; }
    // Statements run so far: blocks, single rows and their second looks.
    std::size_t executions() const { return executions_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Run;
    // A row waiting for its block, or one whose outcome a second look found
    // already, told when the writing reaches it.
    struct Queued {
        PriceWrite write;
        enum class Settled { No, AlreadyChanged, LeftAlone } settled = Settled::No;
    };
    void writeQueued();
    // Unsettled rows from `at` on looked at again (Handlers::lookAhead), each
    // left in its place as its verdict says.
    void lookAhead(std::vector<Queued>& rows, std::size_t at);
    // Rows gathered before they are written: one block's or several.
    std::size_t rowsQueuedMax() const;
    // The block of the way, prepared once; false for a statement per row.
    bool prepareBlock(const PriceWrite& first);
    // The one answer to a block the engine will not prepare or run: the next
    // smaller form, in the end a statement per row.
    void stepDown();
    // The block over the unsettled rows from `start` on (at most `most`);
    // settled rows among them are told in their turn.
    Run runTyped(std::vector<Queued>& rows, std::size_t start);
    Run runPacked(std::vector<Queued>& rows, std::size_t start, std::size_t most);
    // Runs the bound block over the rows at `places` and tells each row it
    // handled, and the settled rows before it; storedOf(i, status) gives what
    // the engine stored for the i-th of them. A row stored otherwise than
    // given (status 'o') ends a packed block's run after it.
    Run executeBlock(std::vector<Queued>& rows, const std::vector<std::size_t>& places,
                     const std::function<StoredPrice(std::size_t, char)>& storedOf);
    void report(const PriceWrite& write, char status, const StoredPrice& stored);
    void tellSettled(Queued& row);
    void tellAlreadyChanged(const PriceWrite& write);
    void writeRow(PriceWrite write, Clock::time_point waitingSince);
    // Counted runs: in process, into a table with no trigger, a price bound
    // in the column's own type is stored as it is, so a row costs the engine
    // no returned value. Up to kCountedRunRows rows are written with plain
    // guarded updates after a savepoint, a block of them per call into the
    // engine (countedBlock in WriteBlocks.h); the engine's count of updates
    // to the table then tells whether every guard held. Where one missed or a
    // row failed, the run goes back to its savepoint and its rows are written
    // again one by one, as any row is, so rows are still taken in the order
    // given.
    void writeCounted(PriceWrite write);
    // Writes the run's rows not yet written in one block; false when the
    // block failed and the run was written again row by row.
    bool writeCountedBlock();
    void endRun();
    void writeRunAgain();
    void runSavepointStatement(std::unique_ptr<firebird::PreparedStatement>& slot, const char* sql);
    std::optional<StoredPrice> executeRow(const PriceWrite& write);
    bool holdsNewPrice(const PriceWrite& write);
    // The slot's statement, prepared from sql() the first time: a row costs no building of its text.
    firebird::PreparedStatement& statement(std::unique_ptr<firebird::PreparedStatement>& slot,
                                           const std::function<std::string()>& sql);

    firebird::DatabaseSession& session_;
    const PriceTable& table_;
    std::chrono::seconds lockWait_;
    Handlers handlers_;
    WriteWay way_;
    std::size_t typedRows_;
    std::vector<Queued> queue_;
    // The way's block: typed, packed or counted.
    std::unique_ptr<firebird::PreparedStatement> block_;

    bool binaryColumn_ = false;
    std::size_t packedParts_;
    std::unique_ptr<firebird::PreparedStatement> row_, sameAsNew_;
    int relationId_ = 0;  // for the engine's count of updates
    std::vector<PriceWrite> run_;
    std::uint64_t updatesBeforeRun_ = 0;
    std::size_t runWritten_ = 0;  // rows of the run handed to the engine
    std::unique_ptr<firebird::PreparedStatement> savepoint_, releaseSavepoint_, rollbackToSavepoint_;
    std::size_t executions_ = 0;
};

// What a failure of the row means for the operator, before the engine's words.
std::string heldRowMessage(const PriceTable& table, const PriceWrite& write, int lockWaitSeconds,
                           const std::string& engineText);
std::string refusedRowMessage(const PriceTable& table, const PriceWrite& write, const std::string& engineText);

}  // namespace update
