/*
 * Walks the same table of two databases side by side, both sorted by menu code and code, and
 * counts where they disagree. Each step compares the two current rows: keys first, then prices.
 * Only the first disagreement is described; later ones just add to the count.
 */
#include "PriceComparison.h"

#include "firebird/Query.h"
#include "update/UpdatePass.h"

#include <cstring>
#include <sstream>

namespace update_bench {
namespace {

// Compared by bits rather than by value, so 0.0 and -0.0 differ. Two nulls are equal, and the flag
// keeps null apart from 0.0, whose bits are also zero.
struct Price {
    bool null;
    std::uint64_t bits;
    bool operator==(const Price&) const = default;
};

Price priceOf(const firebird::Query& rows)
{
    if (rows.columnIsNull(2)) return {true, 0};
    const double value = rows.columnAsDouble(2);
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return {false, bits};
}

std::string describe(const firebird::Query& rows)
{
    std::ostringstream text;
    // Seventeen significant digits tell any two different doubles apart, so prices that differ
    // only in the last bit also print differently.
    text.precision(17);
    text << rows.columnAsString(0) << "/" << rows.columnAsString(1) << " ";
    if (rows.columnIsNull(2))
        text << "null";
    else
        text << rows.columnAsDouble(2);
    return text.str();
}

}  // namespace

PriceComparison comparePrices(const std::filesystem::path& left, const std::filesystem::path& right)
{
    firebird::DatabaseSession leftSession, rightSession;
    leftSession.connect({"SYSDBA", "", left.string()});
    rightSession.connect({"SYSDBA", "", right.string()});
    firebird::Query a(leftSession), b(rightSession);
    PriceComparison result;
    auto note = [&](const std::string& table, const std::string& what) {
        if (result.differences++ == 0) result.firstDifference = table + " " + what;
    };

    for (const char* table : update::passTables) {
        const std::string select =
            std::string("SELECT M_MENUCODE, M_CODE, M_Price FROM ") + table + " ORDER BY M_MENUCODE, M_CODE";
        a.openSelect(select);
        b.openSelect(select);
        while (!a.eof() || !b.eof()) {
            ++result.rowsCompared;
            // One side has run out, so each row left on the other counts as a difference, and only
            // that side moves on.
            if (a.eof() || b.eof()) {
                note(table, "only in " + (a.eof() ? right : left).string() + ": " + describe(a.eof() ? b : a));
                (a.eof() ? b : a).next();
                continue;
            }
            const bool sameKey =
                a.columnAsString(0) == b.columnAsString(0) && a.columnAsString(1) == b.columnAsString(1);
            // Ends this table with a single difference noted; the next table is still compared.
            if (!sameKey) {
                note(table, "rows differ: " + describe(a) + " against " + describe(b));
                break;  // the key sets differ; walking on would only repeat it
            }
            if (!(priceOf(a) == priceOf(b))) note(table, describe(a) + " against " + describe(b));
            a.next();
            b.next();
        }
    }
    return result;
}

}  // namespace update_bench
