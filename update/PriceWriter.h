#pragma once
// Writes new prices into one table, in the order they are added, each row
// guarded by the price its new one was computed from:
//
//   UPDATE MAS_PLU SET M_Price = :new WHERE M_MENUCODE = :menu AND M_CODE = :code
//     AND M_Price = :guard RETURNING M_Price
//
// so a price that another connection changed and committed since it was read
// is never overwritten from the old value (no lost update). Many rows go in
// one execution (see WriteBlocks.h), each handing back what the engine stored.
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
    // The new price: the text of an SQL literal, stored exactly as the literal
    // statement stores it (a block sends the text for the engine to convert;
    // a single row sends it typed as the parser types it, see PriceLiteral.h);
    // or, when `exact` is set, that stored value itself.
    std::string literal;
    StoredPrice exact;
};

// A second look at a row that will not take its write as it is, told by the
// caller: see PriceWriter::Handlers::lookAhead.
struct SecondLook {
    enum class Verdict {
        Unchanged,       // still holds its guard: written as it is
        AlreadyChanged,  // holds exactly the new price: `alreadyChanged`, left as it is
        Again,           // written as `again` instead
        LeftAlone,       // not written (the caller has counted it)
    };
    Verdict verdict = Verdict::Unchanged;
    PriceWrite again = {};
};

// How rows reach the engine.
enum class WriteWay {
    PerRow,  // a statement per row: in process, and the way of last resort
    Typed,   // blocks of typed parameters, 32 rows in process, 64 to a server
    Packed,  // thousands of rows packed into long text parameters per round trip
};

// The cheapest way on this connection: a statement per row in process,
// typed blocks to a server close by, packed ones where each round trip costs
// more than the engine's work of unpacking (half a millisecond or more away).
WriteWay cheapestWayFor(firebird::DatabaseSession& session);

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
        // A block stopped at a row whose guard missed: that row and the rest
        // of the block's rows, read again in one go, each with its verdict;
        // the first is known to have missed (and not to have held the new
        // price then). So that a mass change made under the writer costs a
        // few statements per block, not a few per row, and a long block is
        // sent again once rather than once per changed row; the rows are
        // still taken in the order given. A row given again that misses once
        // more goes to `missed`. Unset: each missed row goes to `missed` on
        // its own.
        std::function<std::vector<SecondLook>(const std::vector<PriceWrite>&)> lookAhead = {};
    };

    // The session must be in a transaction that waits for locks; its own wait
    // should be short (about a second), since this class bounds the whole
    // wait for a row by lockWaitSeconds. A block the engine will not prepare
    // falls back to a smaller one, in the end to a statement per row.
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
    void prepare(const PriceWrite& first)
    {
        prepareBlock(first);
        if (way_ == WriteWay::PerRow) countedRunsUsable();
    }
    void add(PriceWrite write);
    // Writes whatever is still queued.
    void flush();

    WriteWay way() const { return way_; }
    // Statements run so far: blocks, single rows and their second looks.
    std::size_t executions() const { return executions_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Run;
    struct CountedRow {
        PriceWrite write;
        StoredPrice stored;  // what the engine stores for it, known beforehand
    };

    void writeQueued();
    // Rows from `at` on looked at again (Handlers::lookAhead) and put back in
    // their place as their verdicts say; returns where the rows looked at end.
    std::size_t lookAhead(std::vector<PriceWrite>& rows, std::size_t at);
    // Rows gathered before they are written: one block's or several.
    std::size_t rowsQueuedMax() const;
    bool prepareBlock(const PriceWrite& first);
    Run runTyped(const std::vector<PriceWrite>& rows, std::size_t start);
    Run runPacked(const std::vector<PriceWrite>& rows, std::size_t start);
    // Runs the bound block over `count` rows from `start` and reports each
    // row it handled; storedOf(i, status) gives what the engine stored for
    // the i-th of them.
    Run executeBlock(const std::vector<PriceWrite>& rows, std::size_t start, std::size_t count,
                     const std::function<StoredPrice(std::size_t, char)>& storedOf);
    void report(const PriceWrite& write, char status, const StoredPrice& stored);
    void writeRow(PriceWrite write, Clock::time_point waitingSince);
    // Counted runs: in process, a row whose stored price is certain
    // beforehand (update::predict) costs the engine no returned value.
    // Up to kCountedRunRows such rows are written with plain guarded updates
    // after a savepoint, a block of them per call into the engine with the
    // certain price bound in the column's own type (countedBlock in
    // WriteBlocks.h); the engine's count of updates to the table then tells
    // whether every guard held. Where one missed or a row failed, the run
    // goes back to its savepoint and its rows are written again one by one,
    // as any row is, so rows are still taken in the order given. Usable for
    // a table with no active trigger, in process, once the block is prepared.
    bool countedRunsUsable();
    std::optional<StoredPrice> certainStoredPrice(const PriceWrite& write) const;
    void writeCounted(PriceWrite write, const StoredPrice& stored);
    // Writes the run's rows not yet written in one block; false when the
    // block failed and the run was written again row by row.
    bool writeCountedBlock();
    void endRun();
    void writeRunAgain();
    void runSavepointStatement(std::unique_ptr<firebird::PreparedStatement>& slot, const char* sql);
    std::optional<StoredPrice> executeRow(const PriceWrite& write);
    bool holdsNewPrice(const PriceWrite& write);
    StoredPrice storedNow(const PriceWrite& write);
    void bindNewPrice(firebird::PreparedStatement& statement, unsigned index, const PriceWrite& write);
    // The slot's statement, prepared from sql() the first time: a row costs no building of its text.
    firebird::PreparedStatement& statement(std::unique_ptr<firebird::PreparedStatement>& slot,
                                           const std::function<std::string()>& sql);

    firebird::DatabaseSession& session_;
    const PriceTable& table_;
    std::chrono::seconds lockWait_;
    Handlers handlers_;
    WriteWay way_;
    std::size_t typedRows_;
    std::vector<PriceWrite> queue_;
    std::unique_ptr<firebird::PreparedStatement> block_;
    bool blockTakesExactPrices_ = false;
    bool binaryColumn_ = false;
    std::size_t packedParts_;
    std::unique_ptr<firebird::PreparedStatement> row_, sameAsNew_, stored_;
    std::optional<bool> countedRuns_;  // found out once, ahead of the writing
    int relationId_ = 0;
    std::vector<CountedRow> run_;
    std::uint64_t updatesBeforeRun_ = 0;
    std::size_t runWritten_ = 0;  // rows of the run handed to the engine
    std::unique_ptr<firebird::PreparedStatement> countedBlock_;
    std::unique_ptr<firebird::PreparedStatement> savepoint_, releaseSavepoint_, rollbackToSavepoint_;
    std::size_t executions_ = 0;
};

// What a failure of the row means for the operator, before the engine's words.
std::string heldRowMessage(const PriceTable& table, const PriceWrite& write, int lockWaitSeconds,
                           const std::string& engineText);
std::string refusedRowMessage(const PriceTable& table, const PriceWrite& write, const std::string& engineText);

}  // namespace update
