// A stored price's text reads back to the same value, to the bit, against
// the column it belongs to.
#include <gtest/gtest.h>

#include <optional>

#include "update/StoredPrice.h"

namespace {

using update::StoredPrice;

TEST(StoredPriceTest, TextReadsBackToTheSameValue)
{
    struct Case {
        StoredPrice price;
        const char* text;
    };
    const Case cases[] = {
        {StoredPrice::ofDouble(10.7), "10.7"},
        {StoredPrice::ofDouble(10.700000000000001), "10.700000000000001"},
        {StoredPrice::ofDouble(5.0), "5"},
        {StoredPrice::ofDouble(1e-5), "1e-05"},
        {StoredPrice::ofFloat(0.1f), "0.1"},
        {StoredPrice::ofScaled(503, -2), "5.03"},
        {StoredPrice::ofScaled(1000, -2), "10.00"},
        {StoredPrice::ofScaled(-5, -2), "-0.05"},
        {StoredPrice::ofScaled(12, 0), "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.price.text(), c.text);
        EXPECT_EQ(StoredPrice::parse(c.text, c.price), c.price);
    }
}

TEST(StoredPriceTest, TextIsReadInTheColumnsOwnTypeOrRefused)
{
    const StoredPrice numeric = StoredPrice::ofScaled(0, -2);
    const StoredPrice real = StoredPrice::ofDouble(0);
    EXPECT_EQ(StoredPrice::parse("10.7", numeric), StoredPrice::ofScaled(1070, -2));
    EXPECT_EQ(StoredPrice::parse("5.030", numeric), StoredPrice::ofScaled(503, -2));
    EXPECT_EQ(StoredPrice::parse("5.029", numeric), std::nullopt);  // not a value the column holds
    EXPECT_EQ(StoredPrice::parse("5.03", real), StoredPrice::ofDouble(5.03));
    for (const char* text : {"", "abc", "1,5", "5.03x"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(StoredPrice::parse(text, numeric), std::nullopt);
        EXPECT_EQ(StoredPrice::parse(text, real), std::nullopt);
    }
    // Same value, different type: not the same stored price.
    EXPECT_NE(StoredPrice::ofDouble(5.0), StoredPrice::ofScaled(500, -2));
    EXPECT_EQ(StoredPrice::ofScaled(503, -2).toDouble(), 5.03);
}

// What the engine stores for a price literal, where that is certain without
// asking it; the writing tests check the same against the engine itself.
TEST(StoredPriceTest, CertainStoredValueOfALiteral)
{
    const StoredPrice real = StoredPrice::ofDouble(1);
    const StoredPrice single = StoredPrice::ofFloat(1);
    const StoredPrice numeric = StoredPrice::ofScaled(100, -2);
    struct Case {
        const char* literal;
        const StoredPrice& column;
        std::optional<StoredPrice> stored;
    };
    const Case cases[] = {
        {"534.09", real, StoredPrice::ofDouble(534.09)},
        {"5.029000000000001", real, StoredPrice::ofDouble(5.029000000000001)},
        {"-2.675", real, StoredPrice::ofDouble(-2.675)},
        {"0.000000000000001", real, StoredPrice::ofDouble(1e-15)},
        {"0.0000000000000001", real, std::nullopt},  // more decimals than certain
        {"9007199254740993", real, std::nullopt},    // more digits than a double holds
        {"1E-5", real, std::nullopt},                // sent as text
        {"534.09", single, StoredPrice::ofFloat(534.09f)},
        {"10.7", numeric, StoredPrice::ofScaled(1070, -2)},
        {"10.700", numeric, StoredPrice::ofScaled(1070, -2)},
        {"5.029", numeric, std::nullopt},  // the engine rounds
        {"abc", numeric, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        EXPECT_EQ(StoredPrice::certainOf(c.literal, c.column), c.stored);
    }
}

}  // namespace
