// Rows come back from their file as they went in, every kind of price to the
// bit and texts byte for byte, across many blocks and on every new reading.
#include "update/SpilledRows.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using update::ItemRow;
using update::PlannedRow;
using update::SpilledRows;
using update::StoredPrice;

// Seven prices against five texts: the two cycles share no factor, so all 35 pairings occur before
// they repeat.
const std::vector<StoredPrice> kPrices = {
    StoredPrice::ofDouble(10.6),
    StoredPrice::ofDouble(-0.0),
    StoredPrice::ofDouble(std::numeric_limits<double>::denorm_min()),
    StoredPrice::ofFloat(0.1f),
    StoredPrice::ofScaled(-503, 2),
    StoredPrice::ofScaled(std::numeric_limits<std::int64_t>::min(), 4),
    StoredPrice{},
};
// The explicit length 5 keeps the text that starts with a NUL from ending there; the 300
// characters are more than a one-byte length could count.
const std::vector<std::string> kTexts = {"", "01", std::string("\0\xff;\"\n", 5), std::string(300, 'x'), "1E-5"};

// Enough rows to fill the file's buffer many times over.
constexpr std::size_t kRows = 60'000;

// The shift by 3 gives guard and stored different entries: row 5 has the smallest scaled price as
// guard and, from index 8 % 7 = 1, -0.0 as stored.
PlannedRow plannedNumber(std::size_t i)
{
    return {0, kTexts[i % kTexts.size()], std::to_string(i), kPrices[i % kPrices.size()],
            kPrices[(i + 3) % kPrices.size()]};
}

// Shifts of 2 and 4 put three different texts in each row, so swapped fields would show.
ItemRow rowNumber(std::size_t i)
{
    return {kTexts[i % kTexts.size()], std::to_string(i), kPrices[i % kPrices.size()],
            kTexts[(i + 2) % kTexts.size()], kTexts[(i + 4) % kTexts.size()]};
}

bool same(const PlannedRow& a, const PlannedRow& b)
{
    return a.menuCode == b.menuCode && a.code == b.code && a.guard == b.guard && a.stored == b.stored;
}

bool same(const ItemRow& a, const ItemRow& b)
{
    return a.menuCode == b.menuCode && a.code == b.code && a.price == b.price && a.program == b.program &&
           a.department == b.department;
}

// Rows are computed again from their index for comparison, not kept. The second pass shows that
// startReading goes back to the first row, and one Row object takes every result, so anything left
// over from a longer earlier text would fail the comparison.
template <typename Row>
void expectRoundTrip(Row (*rowAt)(std::size_t))
{
    SpilledRows rows;
    for (std::size_t i = 0; i < kRows; ++i) rows.add(rowAt(i));
    EXPECT_EQ(rows.rows(), kRows);
    for (int reading = 1; reading <= 2; ++reading) {
        rows.startReading();
        Row read;
        for (std::size_t i = 0; i < kRows; ++i) {
            ASSERT_TRUE(rows.next(read)) << "reading " << reading << ", row " << i;
            ASSERT_TRUE(same(read, rowAt(i))) << "reading " << reading << ", row " << i;
        }
        // Reading past the last row must report the end.
        EXPECT_FALSE(rows.next(read));
    }
}

TEST(SpilledRowsTest, PlannedRowsComeBackInTheirOrderExactly) { expectRoundTrip(plannedNumber); }

TEST(SpilledRowsTest, ReadRowsComeBackInTheirOrderExactlyOnEveryReading) { expectRoundTrip(rowNumber); }

TEST(SpilledRowsTest, NoRowsReadBackAsNone)
{
    SpilledRows rows;
    rows.startReading();
    ItemRow row;
    EXPECT_FALSE(rows.next(row));
}

}  // namespace
