// A stored price's text reads back to the same value, to the bit, against
// the column it belongs to.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "firebird/DatabaseSession.h"
#include "update/StoredPrice.h"

namespace {

using update::PriceColumn;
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
        EXPECT_EQ(StoredPrice::parse(c.text, PriceColumn::of(c.price)), c.price);
    }
}

TEST(StoredPriceTest, TextIsReadInTheColumnsOwnTypeOrRefused)
{
    const PriceColumn numeric = PriceColumn::numeric(-2);
    const PriceColumn real = PriceColumn::doublePrecision();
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

// A column is the type of a fetched field, or of the column a price came
// from; a column of another type or scale is another column.
TEST(StoredPriceTest, ColumnOfAFieldOrOfAPrice)
{
    struct Case {
        firebird::FieldKind kind;
        int scale;
        StoredPrice price;
        PriceColumn column;
    };
    const Case cases[] = {
        {firebird::FieldKind::Double, 0, StoredPrice::ofDouble(10.7), PriceColumn::doublePrecision()},
        {firebird::FieldKind::Float, 0, StoredPrice::ofFloat(0.1f), PriceColumn::singlePrecision()},
        {firebird::FieldKind::Int64, -2, StoredPrice::ofScaled(503, -2), PriceColumn::numeric(-2)},
        {firebird::FieldKind::Int32, -3, StoredPrice::ofScaled(5029, -3), PriceColumn::numeric(-3)},
        {firebird::FieldKind::Int16, 0, StoredPrice::ofScaled(12, 0), PriceColumn::numeric(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price.text());
        EXPECT_EQ(PriceColumn(c.kind, c.scale), c.column);
        EXPECT_EQ(PriceColumn::of(c.price), c.column);
        EXPECT_EQ(c.column.binary(), c.price.kind() != StoredPrice::Kind::Scaled);
    }
    EXPECT_NE(PriceColumn::numeric(-2), PriceColumn::numeric(-3));
    EXPECT_NE(PriceColumn::doublePrecision(), PriceColumn::singlePrecision());
    EXPECT_NE(PriceColumn::numeric(0), PriceColumn::doublePrecision());
    EXPECT_THROW(PriceColumn(firebird::FieldKind::Text, 0), firebird::DatabaseError);
    EXPECT_THROW(PriceColumn::of(StoredPrice()), std::invalid_argument);
}

// What the engine stores for a price literal, and how sure that is; the
// exactness tests (StoredValuesTest) prove the same against the engine.
TEST(StoredPriceTest, PredictionOfALiteral)
{
    using Level = update::Prediction::Level;
    const PriceColumn real = PriceColumn::doublePrecision();
    const PriceColumn single = PriceColumn::singlePrecision();
    const PriceColumn numeric = PriceColumn::numeric(-2);
    struct Case {
        const char* literal;
        PriceColumn column;
        Level level;
        StoredPrice stored;
    };
    const Case cases[] = {
        {"534.09", real, Level::Certain, StoredPrice::ofDouble(534.09)},
        {"5.029000000000001", real, Level::Certain, StoredPrice::ofDouble(5.029000000000001)},
        {"-2.675", real, Level::Certain, StoredPrice::ofDouble(-2.675)},
        {"0.000000000000001", real, Level::Certain, StoredPrice::ofDouble(1e-15)},
        {"0.0000000000000001", real, Level::Forecast, StoredPrice::ofDouble(1e-16)},  // more decimals than certain
        {"9007199254740993", real, Level::Forecast, StoredPrice::ofDouble(9007199254740992.0)},  // beyond 2^53
        {"1E-5", real, Level::Forecast, StoredPrice::ofDouble(1e-5)},  // sent as text
        {"1e400", real, Level::None, {}},
        {"534.09", single, Level::Certain, StoredPrice::ofFloat(534.09f)},
        // the engine's double (1 + 2^-24), then a float: not the float nearest the text
        {"1.0000000596046448", single, Level::Forecast, StoredPrice::ofFloat(1.0f)},
        {"0.1", single, Level::Certain, StoredPrice::ofFloat(0.1f)},
        {"1.5E-7", single, Level::Forecast, StoredPrice::ofFloat(1.5e-7f)},
        {"1E39", single, Level::None, {}},  // beyond a float
        {"10.7", numeric, Level::Certain, StoredPrice::ofScaled(1070, -2)},
        {"10.700", numeric, Level::Certain, StoredPrice::ofScaled(1070, -2)},
        {"5.029", numeric, Level::Forecast, StoredPrice::ofScaled(503, -2)},  // the engine rounds
        {"5.025", numeric, Level::Forecast, StoredPrice::ofScaled(503, -2)},
        {"-5.025", numeric, Level::Forecast, StoredPrice::ofScaled(-503, -2)},
        {"5.0249", numeric, Level::Forecast, StoredPrice::ofScaled(502, -2)},
        {"1.5E-7", numeric, Level::Forecast, StoredPrice::ofScaled(0, -2)},
        {"1E15", numeric, Level::Forecast, StoredPrice::ofScaled(100000000000000000, -2)},
        {"1.23456789012346E17", numeric, Level::None, {}},  // beyond what the column holds
        {"abc", numeric, Level::None, {}},
        {"abc", real, Level::None, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        const update::Prediction predicted = update::predict(c.literal, c.column);
        EXPECT_EQ(predicted.level, c.level);
        EXPECT_EQ(predicted.value, c.stored);
    }
}

}  // namespace
