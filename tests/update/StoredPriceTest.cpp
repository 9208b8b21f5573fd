// A stored price's text reads back to the same value, to the bit, against
// the column it belongs to.
#include <gtest/gtest.h>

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

}  // namespace
