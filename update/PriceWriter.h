#pragma once
// Writes new prices into one table, many rows per execution, each row guarded
// by the price its new one was computed from:
//
//   UPDATE MAS_PLU SET M_Price = :new WHERE M_MENUCODE = :menu AND M_CODE = :code
//     AND M_Price = :guard RETURNING M_Price
//
// so a price that another connection changed and committed since it was read
// is never overwritten from the old value (no lost update). Many such
// updates run in one EXECUTE BLOCK, which also hands back, per row, the value
// the engine stored (null where the guard missed).
//
// A row whose guard missed is handed to `missed`, which reads it again and
// may return a new write for it. A batch that fails (a row held by another
// transaction, a row the engine rejects) changed nothing, and its rows are
// written one by one: a row held by another transaction is tried again until
// it has waited `lockWaitSeconds` (counted from the start of its batch, so
// the whole wait is the limit and at most one of the transaction's own short
// waits more), then its lock failure ends the writing with the engine's
// message; any other failure ends it at once.
#include <chrono>
#include <cstddef>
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

// An update statement failed; what() is the engine's own message.
class UpdateStatementError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PriceWrite {
    std::string menuCode;
    std::string code;
    StoredPrice guard;  // the price now stored, that the new one replaces
    // The new price: the text of an SQL literal, stored exactly as the literal
    // statement stores it (a batch sends the text for the engine to convert;
    // a single row sends it typed as the parser types it, see PriceLiteral.h);
    // or, when `exact` is set, that stored value itself.
    std::string literal;
    StoredPrice exact;
};

class PriceWriter {
public:
    // Rows per batch. In process a round trip costs nothing and the engine
    // runs smaller blocks faster; through a server every execution is a round
    // trip, and Firebird 3 takes blocks up to about 128 updates there.
    static constexpr std::size_t kBatchRowsInProcess = 32;
    static constexpr std::size_t kBatchRowsThroughServer = 128;

    struct Handlers {
        // The guard held: `after` is what the engine stored.
        std::function<void(const PriceWrite&, const StoredPrice& after)> applied;
        // The guard missed: the row is gone or its price changed; a new write
        // for it, or nothing to leave it alone.
        std::function<std::optional<PriceWrite>(const PriceWrite&)> missed;
    };

    // The session must be in a transaction that waits for locks; its own wait
    // should be short (about a second), since this class bounds the whole
    // wait for a row by lockWaitSeconds.
    // batchRows: see above; a block the engine will not prepare is halved
    // until it does, and with no block at all every row has its own statement.
    PriceWriter(firebird::DatabaseSession& session, const PriceTable& table, int lockWaitSeconds, Handlers handlers,
                std::size_t batchRows = kBatchRowsInProcess);
    ~PriceWriter();
    PriceWriter(const PriceWriter&) = delete;
    PriceWriter& operator=(const PriceWriter&) = delete;

    void add(PriceWrite write);
    // Writes whatever is still queued.
    void flush();

    // Per-row statements only, e.g. to prove they store what a batch stores.
    void disableBatches() { batchRows_ = 1; }
    std::size_t batchRows() const { return batchRows_; }
    // Statements run so far, batches and single rows.
    std::size_t executions() const { return executions_; }

private:
    using Clock = std::chrono::steady_clock;

    void writeBatch();
    bool prepareBatch();
    bool tryBatch(std::vector<PriceWrite>& rows, std::size_t start, std::size_t count, Clock::time_point& started);
    void writeRow(PriceWrite write, Clock::time_point waitingSince);
    std::optional<StoredPrice> executeRow(const PriceWrite& write);
    firebird::PreparedStatement& rowStatement();
    void bindNewPrice(firebird::PreparedStatement& statement, unsigned index, const PriceWrite& write);

    firebird::DatabaseSession& session_;
    const PriceTable& table_;
    std::chrono::seconds lockWait_;
    Handlers handlers_;
    std::vector<PriceWrite> queue_;
    std::unique_ptr<firebird::PreparedStatement> batch_;
    std::unique_ptr<firebird::PreparedStatement> row_;
    std::size_t batchRows_;
    std::size_t executions_ = 0;
};

// The EXECUTE BLOCK text for `rows` guarded updates of one table.
std::string batchStatement(const PriceTable& table, std::size_t rows);

}  // namespace update
