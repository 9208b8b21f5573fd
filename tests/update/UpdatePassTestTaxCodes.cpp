#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "UpdatePassTestFixture.h"

namespace {

using pass_test::ItemRow;
using update::PassOutcome;

// One small item master that tells the tax-code rules apart. Positions 8 and
// 13 of M_PROGRAM carry different codes; character 2 of a scanned PLU is its
// own code, "0" deferring to its department.
struct NamedRow {
    const char* id;
    ItemRow row;
};
const NamedRow kItems[] = {
    {"D5", {"MAS_DEPARTMENT", "01", "5", "10.60", "0000000100002"}},
    {"D7", {"MAS_DEPARTMENT", "01", "7", "5.00", "0000000200001"}},
    {"D9", {"MAS_DEPARTMENT", "01", "9", "10.60", "0000"}},  // shorter than position 8
    {"DQ", {"MAS_DEPARTMENT", "O'B", "5", "5.00", "0000000300003"}},
    {"P1", {"MAS_PLU", "01", "1001", "10.60", "00000001"}},  // shorter than position 13
    {"P2", {"MAS_PLU", "01", "1002", "5.00", "0000000200001"}},
    {"PQ", {"MAS_PLU", "O'B", "O'Brien", "10.60", "00000001"}},
    {"P0", {"MAS_PLU", "01", "1003", "0", "00000001"}},     // no price: never selected
    {"PZ", {"MAS_PLU", "01", "1004", "0.02", "00000001"}},  // pre-tax value rounds to 0
    {"S3", {"MAS_SCAN_PLU", "01", "S-OWN3", "10.60", "03", "5"}},
    {"S5", {"MAS_SCAN_PLU", "01", "S-DEPT5", "10.60", "00", "005"}},
    {"S7", {"MAS_SCAN_PLU", "01", "S-DEPT7", "5.00", "00", "007"}},
    {"SX", {"MAS_SCAN_PLU", "03", "S-NODEPT", "10.60", "00", "5"}},  // no department 5 under 03
    {"SS", {"MAS_SCAN_PLU", "01", "S-SHORT", "10.60", "0", "9"}},     // no character 2
    {"SD", {"MAS_SCAN_PLU", "01", "S-SHORTDEPT", "5.00", "00", "9"}},
    // Same department code as S5 under another menu code: a different answer.
    {"SQ", {"MAS_SCAN_PLU", "O'B", "S'Q", "10.60", "00", "5"}},
};

struct Rates {
    std::int32_t oldRate;
    std::int32_t newRate;
    // Old price literal -> the new price text, worked out by hand.
    std::map<std::string, std::string> newPrices;
};
const Rates kSixToSeven{6, 7, {{"10.60", "10.7"}, {"5.00", "5.029"}, {"0.02", "0"}}};
// 10.60 / 1.07 -> 9.90 -> 10.593; 5.00 / 1.07 -> 4.65 -> 4.9755.
const Rates kSevenToSeven{7, 7, {{"10.60", "10.593"}, {"5.00", "4.9755"}, {"0.02", "0"}}};
// Factor 1: the stored price itself goes to the 0.05 grid.
const Rates kZeroToSeven{0, 7, {{"10.60", "11.342"}, {"5.00", "5.35"}, {"0.02", "0"}}};

struct TaxCodeCase {
    const char* name;
    const char* taxCode;
    bool xjSeries;
    const Rates* rates;
    std::set<std::string> updated;
};

void PrintTo(const TaxCodeCase& c, std::ostream* out) { *out << c.name; }

class UpdatePassTaxCodeTest : public pass_test::UpdatePassTest,
                              public ::testing::WithParamInterface<TaxCodeCase> {};

TEST_P(UpdatePassTaxCodeTest, UpdatesExactlyTheMatchingRows)
{
    const TaxCodeCase& c = GetParam();
    for (const NamedRow& item : kItems)
        insert(item.row);
    settings.change = {c.rates->oldRate, c.rates->newRate, c.taxCode, c.xjSeries};

    ASSERT_EQ(run(), PassOutcome::Completed);

    for (const NamedRow& item : kItems) {
        SCOPED_TRACE(item.id);
        const bool updated = c.updated.count(item.id) > 0;
        const std::string expected = updated ? c.rates->newPrices.at(item.row.price) : item.row.price;
        EXPECT_EQ(storedPrice(item.row.table, item.row.menuCode, item.row.code),
                  pass_test::literalValue(expected))
            << (updated ? "should be updated" : "should be left alone");
    }
}

const TaxCodeCase kTaxCodeCases[] = {
    {"Position8", "1", false, &kSixToSeven, {"D5", "P1", "PQ", "PZ", "S5"}},
    {"XjSeriesPosition13", "1", true, &kSixToSeven, {"D7", "P2", "S7"}},
    {"XjSeriesOtherCode", "2", true, &kSixToSeven, {"D5", "S5"}},
    {"OwnCharacter2WhateverTheDepartment", "3", false, &kSixToSeven, {"DQ", "S3", "SQ"}},
    {"OwnCharacter2AlsoInXjSeries", "3", true, &kSixToSeven, {"DQ", "S3", "SQ"}},
    {"NoTaxCodeChosen", "", false, &kSixToSeven, {"D9", "SS", "SD"}},
    {"NoTaxCodeChosenXjSeries", "", true, &kSixToSeven, {"D9", "P1", "PQ", "PZ", "SS", "SD"}},
    {"EqualRates", "1", false, &kSevenToSeven, {"D5", "P1", "PQ", "PZ", "S5"}},
    {"OldRateZero", "1", false, &kZeroToSeven, {"D5", "P1", "PQ", "PZ", "S5"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, UpdatePassTaxCodeTest, ::testing::ValuesIn(kTaxCodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

using UpdatePassRateTextTest = pass_test::UpdatePassTest;

// Rate texts are trimmed before conversion, as the entries are typed.
TEST_F(UpdatePassRateTextTest, RateTextsAreTrimmed)
{
    insert({"MAS_PLU", "01", "1001", "10.60", "00000001"});
    settings.change = pricing::RateChange::parse(" 6\t", "\r\n7 ", "1", false);
    ASSERT_EQ(run(), PassOutcome::Completed);
    EXPECT_EQ(storedPrice("MAS_PLU", "01", "1001"), 10.7);
}

}  // namespace
