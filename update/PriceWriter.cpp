#include "update/PriceWriter.h"

#include "update/PriceLiteral.h"

#include <algorithm>
#include <thread>

namespace update {
namespace {

// A price that keeps changing under the pass is read and computed again at
// most this often before the pass gives up on it.
constexpr int kMaxRereads = 10;

// Parameters per row in the batch: menu code, code, new price, guard.
constexpr unsigned kBatchParameters = 4;

}  // namespace

std::string batchStatement(const PriceTable& table, std::size_t rows)
{
    const std::string column = std::string("TYPE OF COLUMN ") + table.name + ".";
    std::string inputs, outputs, body;
    for (std::size_t i = 0; i < rows; ++i) {
        const std::string n = std::to_string(i);
        inputs += (i ? ", m" : "m") + n + " " + column + "M_MENUCODE = ?, c" + n + " " + column + "M_CODE = ?, p" + n +
                  " " + column + "M_Price = ?, g" + n + " " + column + "M_Price = ?";
        outputs += (i ? ", a" : "a") + n + " " + column + "M_Price";
        body += std::string(" UPDATE ") + table.name + " SET M_Price = :p" + n + " WHERE M_MENUCODE = :m" + n +
                " AND M_CODE = :c" + n + " AND M_Price = :g" + n + " RETURNING M_Price INTO :a" + n + ";";
    }
    // An output stays null unless its row was updated (see executeRow()).
    return "EXECUTE BLOCK (" + inputs + ") RETURNS (" + outputs + ") AS BEGIN" + body + " SUSPEND; END";
}

PriceWriter::PriceWriter(firebird::DatabaseSession& session, const PriceTable& table, int lockWaitSeconds,
                         Handlers handlers, std::size_t batchRows)
    : session_(session), table_(table), lockWait_(std::max(lockWaitSeconds, 1)), handlers_(std::move(handlers)),
      batchRows_(batchRows)
{
    queue_.reserve(batchRows_);
}

PriceWriter::~PriceWriter() = default;

void PriceWriter::add(PriceWrite write)
{
    queue_.push_back(std::move(write));
    if (queue_.size() >= batchRows_) writeBatch();
}

void PriceWriter::flush()
{
    if (!queue_.empty()) writeBatch();
}

void PriceWriter::bindNewPrice(firebird::PreparedStatement& statement, unsigned index, const PriceWrite& write)
{
    if (write.exact.isNull())
        bindPriceLiteral(statement, index, write.literal);
    else
        write.exact.bind(statement, index);
}

void PriceWriter::writeBatch()
{
    std::vector<PriceWrite> rows;
    rows.swap(queue_);
    for (std::size_t start = 0; start < rows.size();) {
        const bool batched = prepareBatch();
        const std::size_t count = std::min(batched ? batchRows_ : 1, rows.size() - start);
        Clock::time_point started = Clock::now();
        if (!batched || !tryBatch(rows, start, count, started)) {
            // Row by row; a row's wait for a lock counts from the batch's start.
            for (std::size_t i = start; i < start + count; ++i) writeRow(std::move(rows[i]), started);
        }
        start += count;
    }
}

bool PriceWriter::prepareBatch()
{
    while (!batch_ && batchRows_ >= 2) {
        try {
            batch_ = std::make_unique<firebird::PreparedStatement>(session_, batchStatement(table_, batchRows_));
        } catch (const firebird::DatabaseError&) {
            // Too large a block for this engine or link (a server may refuse
            // what the embedded engine takes): try half as many rows; an
            // engine that takes no block at all gets the per-row statement.
            batchRows_ /= 2;
        }
    }
    return batch_ != nullptr;
}

// True when the batch ran; false when its rows must be written one by one.
bool PriceWriter::tryBatch(std::vector<PriceWrite>& rows, std::size_t start, std::size_t count,
                           Clock::time_point& started)
{
    firebird::PreparedStatement& batch = *batch_;
    for (std::size_t i = 0; i < batchRows_; ++i) {
        const auto at = static_cast<unsigned>(i * kBatchParameters);
        if (i < count) {
            const PriceWrite& write = rows[start + i];
            batch.setString(at, write.menuCode);
            batch.setString(at + 1, write.code);
            // As text, so every execution has the same message layout: the
            // engine converts the text to the column's type exactly as it
            // converts the same text written as a literal.
            if (write.exact.isNull())
                batch.setString(at + 2, write.literal);
            else
                write.exact.bind(batch, at + 2);
            write.guard.bind(batch, at + 3);
        } else {
            // Unused places match no row.
            for (unsigned p = 0; p < kBatchParameters; ++p) batch.setNull(at + p);
        }
    }
    try {
        started = Clock::now();
        ++executions_;
        batch.execute();
    } catch (const firebird::DatabaseError& failure) {
        // The block changed nothing. A lock is waited for row by row; any other
        // failure is found again, with the failing row's own message, by the
        // per-row statement, which then does the rest of the work.
        if (!failure.isLockConflict()) {
            batch_.reset();
            batchRows_ = 1;
        }
        return false;
    }

    for (std::size_t i = 0; i < count; ++i) {
        const auto column = static_cast<unsigned>(i);
        PriceWrite& write = rows[start + i];
        if (!batch.columnIsNull(column)) {
            handlers_.applied(write, StoredPrice::of(batch.columnValue(column)));
        } else if (auto again = handlers_.missed(write)) {
            writeRow(std::move(*again), Clock::now());
        }
    }
    return true;
}

void PriceWriter::writeRow(PriceWrite write, Clock::time_point waitingSince)
{
    for (int rereads = 0;;) {
        const Clock::time_point attempt = Clock::now();
        try {
            if (const auto after = executeRow(write)) {
                handlers_.applied(write, *after);
                return;
            }
        } catch (const firebird::DatabaseError& failure) {
            if (!failure.isLockConflict() || Clock::now() - waitingSince >= lockWait_)
                throw UpdateStatementError(failure.what());
            // The holder let go (or another took the row at once): try again,
            // without hammering the server when the answer came at once.
            if (Clock::now() - attempt < std::chrono::milliseconds(20))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if (++rereads > kMaxRereads)
            throw UpdateStatementError("The price of " + std::string(table_.name) + " " + write.menuCode + " / " +
                                       write.code + " kept changing while it was being updated");
        auto again = handlers_.missed(write);
        if (!again) return;
        write = std::move(*again);
        waitingSince = Clock::now();
    }
}

// The stored value when the guard held; nullopt when it missed.
std::optional<StoredPrice> PriceWriter::executeRow(const PriceWrite& write)
{
    firebird::PreparedStatement& statement = rowStatement();
    bindNewPrice(statement, 0, write);
    statement.setString(1, write.menuCode);
    statement.setString(2, write.code);
    write.guard.bind(statement, 3);
    ++executions_;
    statement.execute();
    // RETURNING gives null when no row was updated; a stored price is never
    // null, since the guard compares it with a value.
    if (statement.columnIsNull(0)) return std::nullopt;
    return StoredPrice::of(statement.columnValue(0));
}

firebird::PreparedStatement& PriceWriter::rowStatement()
{
    if (!row_)
        row_ = std::make_unique<firebird::PreparedStatement>(
            session_, std::string("UPDATE ") + table_.name +
                          " SET M_Price = ? WHERE M_MENUCODE = ? AND M_CODE = ? AND M_Price = ? RETURNING M_Price");
    return *row_;
}

}  // namespace update
