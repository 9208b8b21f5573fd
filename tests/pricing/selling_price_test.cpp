/*
 * Checks how one selling price follows a change of tax rate: the price is divided by the old
 * factor, the pre-tax amount is rounded to the 0.05 step, and that is multiplied by the new factor
 * and turned into text.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "pricing/Errors.h"
#include "pricing/SellingPrice.h"

namespace {

TEST(TaxFactor, IsOnePlusTheRateStoredAsADouble)
{
    EXPECT_EQ(pricing::taxFactor(0), 1.0);
    EXPECT_EQ(pricing::taxFactor(6), 1.06);
    EXPECT_EQ(pricing::taxFactor(7), 1.07);
    EXPECT_EQ(pricing::taxFactor(-100), 0.0);
    EXPECT_EQ(pricing::taxFactor(100), 2.0);
}

struct RowCase {
    double price;
    std::int32_t oldRate;
    std::int32_t newRate;
    const char* text;
};

TEST(SellingPrice, RecomputesOneRow)
{
    // Nothing is rounded after the new tax goes on. At equal rates 10.62 is 10.02 before tax,
    // rounds to 10.00 and comes back as 10.6.
    const std::array<RowCase, 8> cases = {{
        {10.60, 6, 7, "10.7"},   // pre-tax 10.0000, rounded 10.00
        {5.00, 6, 7, "5.029"},   // pre-tax 4.7170, rounded 4.70, three decimals kept
        {10.5 * 1.06, 6, 7, "11.235"},
        {1.99, 6, 7, "2.033"},   // pre-tax 1.8774 -> 1.88 -> 1.90
        {12.37, 0, 0, "12.35"},  // factor 1: the price itself is rounded
        {10.62, 6, 6, "10.6"},   // equal rates still rewrite
        {0.02, 6, 7, "0"},       // rounded pre-tax value 0
        {1000000, 0, 7, "1070000"},
    }};
    for (const auto& c : cases) {
        const double newPrice = pricing::newSellingPrice(c.price, pricing::taxFactor(c.oldRate),
                                                         pricing::taxFactor(c.newRate), 0.05);
        EXPECT_EQ(pricing::sellingPriceText(newPrice), c.text) << c.price;
    }
}

TEST(SellingPrice, AFactorOfZeroIsADivisionByZero)
{
    // A rate of -100 gives the factor 0.0, which must throw rather than yield the infinity of a
    // plain double division.
    EXPECT_THROW(pricing::newSellingPrice(10, pricing::taxFactor(-100), 1.07, 0.05), pricing::DivisionByZero);
}

TEST(SellingPrice, TextAlwaysUsesAPeriod)
{
    EXPECT_EQ(pricing::sellingPriceText(10.7), "10.7");
    EXPECT_EQ(pricing::sellingPriceText(1e15), "1E15");
}

}  // namespace
