/*
 * Looks up the present prices of many keys of one table, 64 to a statement, and falls back to one
 * key at a time when the engine refuses the block. The result vector doubles as the progress mark:
 * its size is the number of keys answered, so prices stay in step with the keys and the fallback
 * goes on where the batches stopped. The prepared block is kept for later calls; once refused, it
 * is not tried again by this object.
 */
#include "journal/PricesNow.h"

#include <algorithm>

namespace journal {
namespace {

constexpr std::size_t kBatchKeys = 64;

// Place 1 reads "SELECT M_Price FROM <table> WHERE M_MENUCODE = :m1 AND M_CODE = :c1 INTO :p1;".
// Inputs go in pairs, so place i binds parameters 2i and 2i+1, while its price is output column i.
// A lookup that finds no row leaves its output null, and the one SUSPEND returns all the prices as
// a single row.
std::string batchLookup(const update::PriceTable& table)
{
    const std::string column = std::string("TYPE OF COLUMN ") + table.name + ".";
    std::string inputs, outputs, body;
    for (std::size_t i = 0; i < kBatchKeys; ++i) {
        const std::string n = std::to_string(i);
        inputs += (i ? ", m" : "m") + n + " " + column + "M_MENUCODE = ?, c" + n + " " + column + "M_CODE = ?";
        outputs += (i ? ", p" : "p") + n + " " + column + "M_Price";
        body += std::string(" SELECT M_Price FROM ") + table.name + " WHERE M_MENUCODE = :m" + n + " AND M_CODE = :c" +
                n + " INTO :p" + n + ";";
    }
    return "EXECUTE BLOCK (" + inputs + ") RETURNS (" + outputs + ") AS BEGIN" + body + " SUSPEND; END";
}

}  // namespace

PricesNow::PricesNow(firebird::DatabaseSession& session, const update::PriceTable& table)
    : session_(session), table_(table), single_(session, table)
{
}

std::vector<std::optional<update::StoredPrice>> PricesNow::of(const std::vector<Key>& keys)
{
    std::vector<std::optional<update::StoredPrice>> prices;
    prices.reserve(keys.size());
    while (batchUsable_ && prices.size() < keys.size()) {
        try {
            if (!batch_) batch_.emplace(session_, batchLookup(table_));
            const std::size_t start = prices.size();
            // 150 keys take three rounds of 64, 64 and 22, the last with 42 places unused.
            const std::size_t count = std::min(kBatchKeys, keys.size() - start);
            // Runs over all 64 places, not just `count`, because the text of the statement is
            // fixed and unused places would otherwise keep the keys of the round before.
            for (std::size_t i = 0; i < kBatchKeys; ++i) {
                const auto at = static_cast<unsigned>(2 * i);
                if (i < count) {
                    batch_->setString(at, keys[start + i].first);
                    batch_->setString(at + 1, keys[start + i].second);
                } else {
                    // Unused places match no row.
                    batch_->setNull(at);
                    batch_->setNull(at + 1);
                }
            }
            batch_->execute();
            for (std::size_t i = 0; i < count; ++i) {
                const auto column = static_cast<unsigned>(i);
                if (batch_->columnIsNull(column)) prices.emplace_back();
                else prices.emplace_back(update::StoredPrice::of(batch_->columnValue(column)));
            }
        } catch (const firebird::DatabaseError&) {
            // An engine that takes no such block: one key at a time, where
            // any real failure shows with its own message.
            batchUsable_ = false;
            batch_.reset();
        }
    }
    // Does nothing when the batches answered every key. After a refusal, the prices already
    // fetched are kept and only the rest are asked for.
    for (std::size_t i = prices.size(); i < keys.size(); ++i) {
        auto now = single_.of(keys[i].first, keys[i].second);
        // A row whose price is null counts as nothing, as in the batch, so both ways give the same
        // answer.
        if (now && now->isNull()) now.reset();
        prices.push_back(now);
    }
    return prices;
}

}  // namespace journal
