// What the engine stores for a new price's text, as the per-row literal
// statement stores it, in each column type a price column has: the
// prediction where it says it is certain (or forecasts), and StoredValues
// always, in process and through a server.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "UpdatePassTestFixture.h"
#include "firebird/PreparedStatement.h"
#include "firebird/Query.h"
#include "pricing/SellingPrice.h"
#include "pricing/TextOps.h"
#include "support/FirebirdServer.h"
#include "update/PriceLiteral.h"
#include "update/StoredValues.h"

namespace {

using update::Prediction;
using update::StoredPrice;
using update::StoredValues;

struct Twin {
    const char* table;
    const char* type;
};
constexpr Twin kTwins[] = {
    {"TWIN_DOUBLE", "DOUBLE PRECISION"}, {"TWIN_FLOAT", "FLOAT"}, {"TWIN_NUMERIC", "NUMERIC(15,2)"}};

// What the literal statement did with one text: stored a value, or failed.
struct Literal {
    StoredPrice stored;
    std::string failure;
};

// Texts the engine converts in every way it has: cents, third decimals of 5,
// many digits, the exponent form, beyond a float, beyond an exact numeric.
std::vector<std::string> priceTexts(std::size_t randomOnes)
{
    std::vector<std::string> texts = {
        "10.7", "5.029", "0", "-0", "4.9755", "11.235", "1200", "5.025", "0.125", "2.675", "1.005", "1.015",
        "-2.675", "0.0001", "0.000123456789012345", "999999999999999", "123456789012.345", "0.333333333333333",
        "0.000000000000001", "0.0000000000000001", "9007199254740993", "123456789012345678",
        "16777217", "16777216.5", "1.0000000596046448", "0.1", "534.09", "3.4028235E38",
        "1E-5", "1.5E-7", "1E15", "1.23456789012346E17", "1E39", "2.5E-45", "1E-50", "1E309"};
    // The texts of real new prices: random prices at random rates.
    std::mt19937_64 random(20261231);
    for (std::size_t i = 0; i < randomOnes; ++i) {
        const double price = double(random() % 10'000'000) / 100;
        const double oldFactor = pricing::taxFactor(std::int32_t(random() % 30));
        const double newFactor = pricing::taxFactor(std::int32_t(random() % 30));
        texts.push_back(pricing::sellingPriceText(pricing::newSellingPrice(price, oldFactor, newFactor, 0.05)));
    }
    return texts;
}

class StoredValuesTest : public pass_test::UpdatePassTest {
protected:
    virtual bool throughServer() const { return false; }

    void SetUp() override
    {
        for (const Twin& twin : kTwins) {
            db.execute(std::string("CREATE TABLE ") + twin.table + " (M_MENUCODE VARCHAR(10) NOT NULL, M_CODE VARCHAR(10) NOT NULL, M_Price " +
                       twin.type + ", PRIMARY KEY (M_MENUCODE, M_CODE))");
            db.execute(std::string("GRANT ALL ON ") + twin.table + " TO PUBLIC");
        }
        if (throughServer()) db.serveThrough(test_support::FirebirdServer::shared());
        session.connect(db.connectionParams());
    }

    // Each text written by the literal statement into a row of its own.
    std::vector<Literal> literalStores(const char* table, const std::vector<std::string>& texts)
    {
        firebird::Query statement(session);
        statement.runStatement(std::string("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < ") +
                               std::to_string(texts.size()) + ") DO BEGIN INSERT INTO " + table +
                               " VALUES ('01', 'L' || :i, 1); INSERT INTO " + table +
                               " VALUES ('01', 'B' || :i, 1); i = i + 1; END END");
        std::vector<Literal> stores(texts.size());
        session.startTransaction();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            try {
                statement.runStatement(std::string("UPDATE ") + table + " SET M_Price = " + texts[i] +
                                       " WHERE M_MENUCODE = '01' AND M_CODE = 'L" + std::to_string(i) + "'");
            } catch (const firebird::DatabaseError& e) {
                stores[i].failure = e.what();
            }
        }
        session.commit();
        for (auto& [code, price] : pricesOf(table, 'L'))
            if (stores[code].failure.empty()) stores[code].stored = price;
        return stores;
    }

    // The rows whose codes begin with `letter`, by the number after it.
    std::map<std::size_t, StoredPrice> pricesOf(const char* table, char letter)
    {
        firebird::PreparedStatement select(session, std::string("SELECT M_CODE, M_Price FROM ") + table +
                                                        " WHERE M_CODE STARTING WITH '" + letter + "'");
        select.open();
        std::map<std::size_t, StoredPrice> prices;
        while (select.fetch())
            prices[std::stoul(select.columnAsString(0).substr(1))] = StoredPrice::of(select.columnValue(1));
        return prices;
    }

    update::PriceColumn columnOf(const char* table)
    {
        firebird::PreparedStatement select(session, std::string("SELECT M_Price FROM ") + table);
        return update::PriceColumn(select.columnKind(0), select.columnScale(0));
    }
};

class StoredValuesConnectionTest : public StoredValuesTest, public ::testing::WithParamInterface<bool> {
protected:
    bool throughServer() const override { return GetParam(); }
};

TEST_P(StoredValuesConnectionTest, StoresWhatTheLiteralStatementStores)
{
    const std::vector<std::string> texts = priceTexts(600);
    for (const Twin& twin : kTwins) {
        SCOPED_TRACE(twin.table);
        const std::vector<Literal> literal = literalStores(twin.table, texts);
        const update::PriceColumn column = columnOf(twin.table);
        const update::PriceTable table{twin.table, false};
        StoredValues fetched(session, table, column);
        for (const std::string& text : texts) fetched.want(text);
        fetched.fetch();
        EXPECT_FALSE(session.inTransaction());  // its own snapshot, ended
        const std::size_t fetchExecutions = fetched.executions();
        StoredValues alone(session, table, column);  // never fetched: each text on its own
        firebird::PreparedStatement bound(session, std::string("UPDATE ") + twin.table +
                                                       " SET M_Price = ? WHERE M_MENUCODE = '01' AND M_CODE = ?");
        int failures = 0;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::string& text = texts[i];
            SCOPED_TRACE(text);
            const Prediction predicted = update::predict(text, column);
            if (!literal[i].failure.empty()) {
                ++failures;
                EXPECT_NE(predicted.level, Prediction::Level::Certain);
                for (StoredValues* values : {&fetched, &alone}) {
                    try {
                        values->of(text);
                        ADD_FAILURE() << "the engine stored what the literal statement could not";
                    } catch (const firebird::DatabaseError& e) {
                        const std::string what = e.what();
                        EXPECT_NE(what.find("The price " + text + " cannot be stored in " + twin.table), std::string::npos) << what;
                        const std::string engineWords = literal[i].failure.substr(literal[i].failure.rfind('\n') + 1);
                        EXPECT_NE(what.find(engineWords), std::string::npos) << what << "\n--\n" << literal[i].failure;
                    }
                }
                continue;
            }
            const StoredPrice& stored = literal[i].stored;
            EXPECT_EQ(fetched.of(text), stored) << fetched.of(text).text() << " != " << stored.text();
            EXPECT_EQ(alone.of(text), stored);
            // Certain is never wrong; a forecast is right as well, but for
            // the exponent form, which the engine reads with a conversion of
            // its own (1E39 is 1.0000000000000001e+39 in a DOUBLE PRECISION).
            EXPECT_NE(predicted.level, Prediction::Level::None);
            if (predicted.level == Prediction::Level::Certain || text.find_first_of("eE") == std::string::npos) {
                EXPECT_EQ(predicted.value, stored) << predicted.value.text() << " != " << stored.text();
            }
            // The writer's own statement stores it too (bound as a literal).
            update::bindPriceLiteral(bound, 0, text);
            bound.setString(1, "B" + std::to_string(i));
            bound.execute();
        }
        const std::map<std::size_t, StoredPrice> boundStores = pricesOf(twin.table, 'B');
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (literal[i].failure.empty()) {
                EXPECT_EQ(boundStores.at(i), literal[i].stored) << texts[i];
            }
        EXPECT_GT(failures, 0);
        // Asked in blocks, not text by text: a block that fails is halved down
        // to the text that failed it. Reading the values asked nothing more.
        EXPECT_LE(fetchExecutions, 1 + failures * 2u * 11);
        EXPECT_EQ(fetched.executions(), fetchExecutions);
        EXPECT_THROW(fetched.of("abc"), firebird::DatabaseError);  // no number at all
    }
}

// Far more texts than it remembers: memory stays within the cap all along,
// and a text whose answer was let go is asked again, still right.
TEST_F(StoredValuesTest, RemembersAtMostItsCap)
{
    const update::PriceColumn column = columnOf("TWIN_NUMERIC");
    StoredValues values(session, {"TWIN_NUMERIC", false}, column);
    constexpr std::size_t kTexts = StoredValues::kRememberedTextsMax * 3 / 2;
    // "7.005", "8.005" ...: each rounded by the engine, so none is certain.
    const auto text = [](std::size_t i) { return std::to_string(i) + ".005"; };
    std::size_t most = 0;
    for (std::size_t i = 0; i < kTexts; ++i) {
        values.want(text(i));
        most = std::max(most, values.remembered());
    }
    session.startTransaction({.readOnly = true});  // as a pass plans, in its read snapshot
    values.fetch();
    EXPECT_TRUE(session.inTransaction());  // the caller's, still open
    session.commit();
    most = std::max(most, values.remembered());
    EXPECT_LE(most, StoredValues::kRememberedTextsMax);
    EXPECT_GE(most, StoredValues::kRememberedTextsMax / 2);  // it does remember
    for (const std::size_t i : {std::size_t{0}, std::size_t{1}, kTexts / 2, kTexts - 1}) {
        EXPECT_EQ(values.of(text(i)), StoredPrice::ofScaled(static_cast<std::int64_t>(i) * 100 + 1, -2)) << text(i);
        EXPECT_LE(values.remembered(), StoredValues::kRememberedTextsMax);
    }
}

INSTANTIATE_TEST_SUITE_P(Connections, StoredValuesConnectionTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "ThroughServer" : "InProcess"); });

}  // namespace
