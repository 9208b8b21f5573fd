#include "journal/JournalCheck.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_set>

#include "journal/CurrentPrice.h"
#include "journal/FileAccess.h"
#include "journal/JournalFolder.h"
#include "journal/JournalReader.h"
#include "journal/JournalSeal.h"
#include "pricing/Errors.h"
#include "pricing/PriceEnvironment.h"
#include "update/RowPricing.h"
#include "update/StoredValues.h"
#include "update/UpdatePass.h"

namespace journal {
namespace {

// A table's index in update::priceTables also indexes the cached columns, engines, readers and row
// counts, so they must all keep that order.
constexpr std::size_t kTables = std::size(update::priceTables);

constexpr const char* kNotAsWritten = ". The journal is not as its pass wrote it; nothing was changed.";

struct BadRow {
    std::uint64_t line;
    std::string why;
};

std::string keyText(const JournalRow& row) { return row.table + " " + row.menuCode + " / " + row.code; }

// The zero byte after each part keeps "AB" + "C" apart from "A" + "BC". Equal hashes only suggest
// equal keys, and std::hash may differ between runs, so the value must not be stored.
std::uint64_t keyHash(const JournalRow& row)
{
    std::string key;
    key.reserve(row.table.size() + row.menuCode.size() + row.code.size() + 2);
    key.append(row.table).push_back('\0');
    key.append(row.menuCode).push_back('\0');
    key.append(row.code);
    return std::hash<std::string>{}(key);
}

// The price columns' types and what the engine stores in them, found once per table.
class Tables {
public:
    explicit Tables(firebird::DatabaseSession& session) : session_(session) {}

    const update::PriceColumn& column(std::size_t t)
    {
        if (!columns_[t]) columns_[t].emplace(session_, update::priceTables[t]);
        return columns_[t]->column();
    }
    update::StoredValues& stored(std::size_t t)
    {
        if (!stored_[t]) stored_[t] = std::make_unique<update::StoredValues>(session_, update::priceTables[t], column(t));
        return *stored_[t];
    }

private:
    firebird::DatabaseSession& session_;
    std::array<std::optional<CurrentPrice>, kTables> columns_;
    std::array<std::unique_ptr<update::StoredValues>, kTables> stored_;
};

// A row's price text as an exact, finite value of its column; or why not.
std::optional<update::StoredPrice> priceOf(const std::string& text, const update::PriceColumn& column, std::string& why)
{
    const std::optional<update::StoredPrice> price = update::StoredPrice::parse(text, column);
    if (!price) why = "the price " + text + " is no exact value of the price column";
    else if (!std::isfinite(price->toDouble())) why = "the price " + text + " is no finite number";
    else return price;
    return std::nullopt;
}

// What a row must be, given its prices: a pass's or a revert's rule.
class RowRule {
public:
    virtual ~RowRule() = default;
    // Why the row is wrong; empty when it is right.
    virtual std::string check(const JournalRow& row, std::size_t table, const update::StoredPrice& before,
                              const update::StoredPrice& after) = 0;
};

// A pass: price_after is what its change stores for price_before.
class ChangeRule : public RowRule {
public:
    ChangeRule(const JournalInfo& journal, firebird::DatabaseSession& session, Tables& tables, JournalCheck& result)
        : pricing_(session, journal.change, update::PassSettings{}.roundValue), tables_(tables), result_(result)
    {
    }

    std::string check(const JournalRow& row, std::size_t t, const update::StoredPrice& before,
                      const update::StoredPrice& after) override
    {
        // The pass selects prices above 0 and journals only those it changed.
        if (!(before.toDouble() > 0)) return "price_before " + row.before + " is no price a pass changes";
        std::string sent;
        try {
            sent = pricing_.newPriceText(before);
        } catch (const pricing::PricingError& e) {
            // Beyond what a price can be (1e308): the pass itself would have failed on it.
            return "this change computes no price from price_before " + row.before + ": " + e.what();
        }
        // A forecast the journal agrees with is taken as proof as well: the
        // pass journals only what the engine confirmed, and a forecast that
        // missed would only let through a row whose price_after no revert
        // finds in the database.
        const update::Prediction predicted = update::predict(sent, tables_.column(t));
        if (predicted.level != update::Prediction::Level::None && predicted.value == after) return {};
        if (predicted.level != update::Prediction::Level::Certain) ++result_.askedEngine;
        try {
            const update::StoredPrice stored = tables_.stored(t).of(sent);
            if (stored == after) return {};
            return "price_after " + row.after + " is not what this change stores for price_before " + row.before +
                   " (it stores " + stored.text() + ")";
        } catch (const firebird::DatabaseError& e) {
            return "this change stores no price for price_before " + row.before + ": " + e.what();
        }
    }

private:
    update::RowPricing pricing_;
    Tables& tables_;
    JournalCheck& result_;
};

// A revert: each row undoes a row of the journal it reverted, found in that
// journal's order (one reader per table, moving forward only), prices swapped.
class RelationRule : public RowRule {
public:
    RelationRule(const JournalInfo& reverted, Tables& tables) : reverted_(reverted), tables_(tables) {}

    std::string check(const JournalRow& row, std::size_t t, const update::StoredPrice& before,
                      const update::StoredPrice& after) override
    {
        // Each table has its own reader, so a search in one table never moves past rows that
        // another still needs.
        if (!readers_[t]) readers_[t] = std::make_unique<JournalRows>(reverted_.file);
        const std::string name = reverted_.file.filename().string();
        // The search resumes after the last match. If the reverted journal lists A, B and the
        // revert B, A, finding B passes A, and A then runs to the end and is refused. Rows passed
        // over are no error, so a revert may undo just some of them.
        for (JournalRow& undone = current_[t]; readers_[t]->next(undone);) {
            if (undone.table != row.table || undone.menuCode != row.menuCode || undone.code != row.code) continue;
            std::string why;
            const auto undoneBefore = priceOf(undone.before, tables_.column(t), why);
            const auto undoneAfter = priceOf(undone.after, tables_.column(t), why);
            // A row 100 -> 110 in the reverted journal needs 110 -> 100 here. A price that did not
            // parse is an empty optional, which equals no value, so it ends in the refusal below.
            if (before == undoneAfter && after == undoneBefore) return {};
            return "its prices are not those of line " + std::to_string(undone.line) + " of " + name +
                   " swapped (" + undone.before + " -> " + undone.after + " there)";
        }
        return "it undoes no row of " + name + " (a revert lists that journal's rows in its order)";
    }

private:
    // A reference to the caller's record, which must stay in place while rows are checked: readers
    // open its file at a table's first row.
    const JournalInfo& reverted_;
    Tables& tables_;
    std::array<std::unique_ptr<JournalRows>, kTables> readers_;
    std::array<JournalRow, kTables> current_;
};

// The first row (of the first `rowsRead`) whose key came earlier too. Hashes
// that collide are confirmed by reading those rows again.
std::optional<BadRow> firstDuplicate(const std::filesystem::path& file, std::vector<std::uint64_t>& hashes,
                                     std::uint64_t rowsRead)
{
    std::sort(hashes.begin(), hashes.end());
    std::unordered_set<std::uint64_t> twice;
    for (std::size_t i = 1; i < hashes.size(); ++i)
        if (hashes[i] == hashes[i - 1]) twice.insert(hashes[i]);
    hashes = {};
    if (twice.empty()) return std::nullopt;
    std::map<std::string, std::uint64_t> seen;  // key -> line, for those rows only
    JournalRows rows(file);
    JournalRow row;
    for (std::uint64_t read = 0; read < rowsRead && rows.next(row); ++read) {
        if (!twice.count(keyHash(row))) continue;
        const auto [at, first] = seen.emplace(row.table + '\0' + row.menuCode + '\0' + row.code, row.line);
        if (!first)
            return BadRow{row.line, "the row of " + keyText(row) + " comes a second time (first at line " +
                                        std::to_string(at->second) + ")"};
    }
    return std::nullopt;
}

void checkRows(const JournalInfo& journal, firebird::DatabaseSession& session, Tables& tables, JournalCheck& result,
               int depth)
{
    const std::string name = journal.file.filename().string();
    std::unique_ptr<RowRule> rule;
    JournalInfo reverted;
    if (journal.kind == JournalKind::Revert) {
        const std::filesystem::path file = journal.file.parent_path() / journal.reverts;
        std::error_code ec;
        if (journal.reverts.empty() || !std::filesystem::is_regular_file(file, ec))
            throw RevertRefused(name + " undid " + (journal.reverts.empty() ? "a journal it does not name" : journal.reverts) +
                                ", which is not in " + files::bytesOf(journal.file.parent_path()) +
                                ": without it the revert cannot be checked. Nothing was changed.");
        if (depth >= kMaxRevertDepth)
            throw RevertRefused(name + " ends a chain of more than " + std::to_string(kMaxRevertDepth) +
                                " reverts. Nothing was changed.");
        reverted = readJournalInfo(file);
        if (!sameChange(reverted, journal))
            throw RevertRefused(name + " and " + journal.reverts +
                                ", which it says it undid, are not of the same change. Nothing was changed.");
        JournalCheck inner;
        checkRows(reverted, session, tables, inner, depth + 1);
        result.askedEngine += inner.askedEngine;
        result.sealed = result.sealed && inner.sealed;
        rule = std::make_unique<RelationRule>(reverted, tables);
    } else {
        rule = std::make_unique<ChangeRule>(journal, session, tables, result);
    }

    CountPerTable counted{};
    std::vector<std::uint64_t> hashes;
    hashes.reserve(static_cast<std::size_t>(std::max<std::int64_t>(0, std::min<std::int64_t>(journal.listedTotal(), 1 << 24))));
    std::optional<BadRow> bad;
    JournalRows rows(journal.file);
    JournalRow row;
    const bool sealed = !journal.seal.digest.empty();
    // Every journal of a sealed format reached its trailer with a seal.
    if (!sealed && journal.format >= kSealedFormat)
        throw RevertRefused(name + ": its #digest record is missing, which every journal of its format has" +
                            kNotAsWritten);
    // What the seal finds is told after the checks that name a row's fault.
    if (sealed) rows.followSeal(journal);
    std::uint64_t read = 0;
    while (!bad && rows.next(row)) {
        ++read;
        std::string why;
        const std::optional<std::size_t> t = tableIndexNamed(row.table);
        if (!t) {
            bad = BadRow{row.line, "the table " + row.table + " is none of MAS_DEPARTMENT, MAS_PLU, MAS_SCAN_PLU"};
            break;
        }
        const auto before = priceOf(row.before, tables.column(*t), why);
        const auto after = before ? priceOf(row.after, tables.column(*t), why) : std::nullopt;
        if (after) why = rule->check(row, *t, *before, *after);
        if (!why.empty()) {
            bad = BadRow{row.line, keyText(row) + ": " + why};
            break;
        }
        hashes.push_back(keyHash(row));
        ++counted[*t];
        ++result.rows;
    }
    result.rowsDigest = rows.rowsDigest();
    if (auto twice = firstDuplicate(journal.file, hashes, bad ? read - 1 : read)) bad = twice;
    if (bad)
        throw RevertRefused(name + ", line " + std::to_string(bad->line) + ": " + bad->why + kNotAsWritten);
    for (std::size_t t = 0; t < kTables; ++t)
        if (counted[t] != journal.changedRows[t])
            throw RevertRefused(name + " lists " + std::to_string(counted[t]) + " rows of " +
                                update::priceTables[t].name + ", but its #rows record says " +
                                std::to_string(journal.changedRows[t]) + kNotAsWritten);
    const std::string unsealed = sealed ? rows.sealMismatch() : std::string();
    if (!unsealed.empty()) throw RevertRefused(name + ": " + unsealed + " (its digest does not match)" + kNotAsWritten);
    result.sealed = result.sealed && sealed;
}

}  // namespace

JournalCheck checkJournalRows(const JournalInfo& journal, firebird::DatabaseSession& connected)
{
    // The pass's prices worked out again, and the engine's conversions, as the pass makes them.
    const pricing::PriceEnvironment exactPrices;
    Tables tables(connected);
    JournalCheck result;
    checkRows(journal, connected, tables, result, 0);
    return result;
}

}  // namespace journal
