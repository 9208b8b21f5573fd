#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <random>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

#include "UpdatePassTestFixture.h"
#include "support/FirebirdServer.h"
#include "pricing/SellingPrice.h"
#include "pricing/TextOps.h"
#include "firebird/PreparedStatement.h"
#include "update/PriceLiteral.h"
#include "update/PriceWriter.h"
#include "update/StoredValues.h"
#include "update/UpdatePass.h"

namespace {

using pass_test::ItemRow;
using firebird::DatabaseError;
using update::PassOutcome;
using firebird::PreparedStatement;
using firebird::Query;

// The update statement with the price written into its text, exactly as the
// back office has always built it.
std::string literalUpdate(const std::string& table, const std::string& priceText, const std::string& menuCode,
                          const std::string& code)
{
    return "UPDATE " + table + " SET M_Price = " + priceText + " " + "WHERE M_MENUCODE = " +
           pricing::quoted(menuCode) + "AND M_CODE = " + pricing::quoted(code);
}

// A stored price to the bit, with its exact text for NUMERIC columns.
std::string storedValue(Query& query, const std::string& table, const std::string& code)
{
    query.openSelect("SELECT M_Price FROM " + table + " WHERE M_CODE = " + pricing::quoted(code));
    if (query.fieldIsNull("M_Price"))
        return "null";
    return std::to_string(std::bit_cast<std::uint64_t>(query.fieldAsDouble("M_Price"))) + " " +
           query.fieldAsString("M_Price");
}

const char* wayName(update::WriteWay way)
{
    switch (way) {
    case update::WriteWay::PerRow: return "per row";
    case update::WriteWay::Counted: return "counted runs";
    case update::WriteWay::Typed: return "typed blocks";
    case update::WriteWay::Packed: return "packed blocks";
    }
    return "?";
}

class PriceBindingTest : public pass_test::UpdatePassTest {
protected:
    void SetUp() override
    {
        for (const char* table : kTwinTables) {
            const std::string type = std::string(table) == "TWIN_DOUBLE" ? "DOUBLE PRECISION" : "NUMERIC(15,2)";
            db.execute(std::string("CREATE TABLE ") + table +
                       " (M_MENUCODE VARCHAR(10) NOT NULL, M_CODE VARCHAR(10) NOT NULL, M_Price " + type +
                       ", PRIMARY KEY (M_MENUCODE, M_CODE))");
            db.execute(std::string("GRANT ALL ON ") + table + " TO PUBLIC");
            db.execute(std::string("INSERT INTO ") + table + " VALUES ('01', 'LITERAL', NULL)");
            db.execute(std::string("INSERT INTO ") + table + " VALUES ('01', 'BOUND', NULL)");
        }
        if (throughServer()) db.serveThrough(test_support::FirebirdServer::shared());
        session.connect(db.connectionParams());
    }

    virtual bool throughServer() const { return false; }

    // Each row's stored price as its exact text (see StoredPrice.h), by code.
    std::map<std::string, std::string> exactPrices(const std::string& table)
    {
        PreparedStatement select(session, "SELECT M_CODE, M_Price FROM " + table);
        select.open();
        std::map<std::string, std::string> prices;
        while (select.fetch())
            prices[select.columnAsString(0)] = update::StoredPrice::of(select.columnValue(1)).text();
        return prices;
    }

    static constexpr const char* kTwinTables[] = {"TWIN_DOUBLE", "TWIN_NUMERIC"};
};

// The bound price must land exactly where the literal would: a price bound
// as a double would store 5.02 for 5.025 in a NUMERIC(15,2) column, where the
// literal stores 5.03.
TEST_F(PriceBindingTest, BoundPriceStoresWhatTheLiteralStatementStores)
{
    const char* priceTexts[] = {
        "10.7", "5.029", "0", "4.9755", "11.235", "1200",
        // third decimal 5: decided by the literal's exact digits, not a double
        "5.025", "0.125", "2.675", "1.005", "1.015", "-2.675",
        "0.0001", "0.000123456789012345", "999999999999999", "123456789012.345", "0.333333333333333",
        // the exponent layout of the general text form
        "1E-5", "1.5E-7", "1E15", "1.23456789012346E17",
    };
    Query reader(session);
    Query literal(session);
    for (const char* table : kTwinTables) {
        PreparedStatement bound(session, std::string("UPDATE ") + table +
                                             " SET M_Price = ? WHERE M_MENUCODE = ? AND M_CODE = ?");
        for (const std::string priceText : priceTexts) {
            SCOPED_TRACE(std::string(table) + " " + priceText);
            literal.runStatement(std::string("UPDATE ") + table + " SET M_Price = NULL");

            std::string literalFailure, boundFailure;
            try {
                literal.runStatement(literalUpdate(table, priceText, "01", "LITERAL"));
            } catch (const DatabaseError& e) {
                literalFailure = e.what();
            }
            try {
                update::bindPriceLiteral(bound, 0, priceText);
                bound.setString(1, "01");
                bound.setString(2, "BOUND");
                bound.execute();
            } catch (const DatabaseError& e) {
                boundFailure = e.what();
            }
            EXPECT_EQ(boundFailure.empty(), literalFailure.empty()) << boundFailure << literalFailure;
            EXPECT_EQ(storedValue(reader, table, "BOUND"), storedValue(reader, table, "LITERAL"));
        }
    }
}

// The same in process and through a server: values cross the wire in the
// types they are bound in.
class BatchedPriceBindingTest : public PriceBindingTest, public ::testing::WithParamInterface<bool> {
protected:
    bool throughServer() const override { return GetParam(); }
};

// New prices as a pass plans them (StoredValues), written in every way,
// land exactly where the literal statement puts them, and the writer hears
// of exactly what the engine stored. (A price the column cannot take fails
// the planning, with the engine's own words: see StoredValuesTest.)
TEST_P(BatchedPriceBindingTest, StoresWhatTheLiteralStatementStores)
{
    std::vector<std::string> priceTexts = {
        "10.7", "5.029", "0", "4.9755", "11.235", "1200", "5.025", "0.125", "2.675", "1.005", "1.015", "-2.675",
        "0.0001", "0.000123456789012345", "999999999999999", "123456789012.345", "0.333333333333333",
        "1E-5", "1.5E-7", "1E15", "1.23456789012346E17"};
    // And the texts of real new prices: random prices at random rates.
    std::mt19937_64 random(20261214);
    for (int i = 0; i < 300; ++i) {
        const double price = double(random() % 10'000'000) / 100;
        const double oldFactor = pricing::taxFactor(std::int32_t(random() % 30));
        const double newFactor = pricing::taxFactor(std::int32_t(random() % 30));
        priceTexts.push_back(pricing::sellingPriceText(pricing::newSellingPrice(price, oldFactor, newFactor, 0.05)));
    }
    Query reader(session);
    Query literal(session);
    for (const char* table : kTwinTables) {
        const bool numeric = std::string(table) == "TWIN_NUMERIC";
        const update::PriceTable twin{table, false};
        // The literal statement's rows, L0, L1 ..., and the writer's twins B0, B1 ...
        std::vector<std::string> written;
        std::string literalFailure;
        for (std::size_t i = 0; i < priceTexts.size(); ++i) {
            const std::string n = std::to_string(i);
            literal.runStatement(std::string("INSERT INTO ") + table + " VALUES ('01', 'L" + n + "', 1)");
            literal.runStatement(std::string("INSERT INTO ") + table + " VALUES ('01', 'B" + n + "', 1)");
            try {
                literal.runStatement(literalUpdate(table, priceTexts[i], "01", "L" + n));
                written.push_back(n);
            } catch (const DatabaseError& e) {
                literalFailure = e.what();
            }
        }
        ASSERT_EQ(numeric, !literalFailure.empty());
        // The price every row holds before: 1, in the column's own type.
        const update::StoredPrice one = numeric ? update::StoredPrice::ofScaled(100, -2)
                                                : update::StoredPrice::ofDouble(1);
        // What the pass plans to store for each text.
        update::StoredValues planned(session, twin, update::PriceColumn::of(one));
        for (const std::string& n : written) planned.want(priceTexts[std::stoul(n)]);
        planned.fetch();
        std::vector<update::StoredPrice> exact;
        for (const std::string& n : written) exact.push_back(planned.of(priceTexts[std::stoul(n)]));

        for (const update::WriteWay way : {update::WriteWay::PerRow, update::WriteWay::Counted, update::WriteWay::Typed,
                                           update::WriteWay::Packed}) {
            SCOPED_TRACE(std::string(table) + " " + wayName(way));
            literal.runStatement(std::string("UPDATE ") + table + " SET M_Price = 1 WHERE M_CODE STARTING WITH 'B'");
            std::vector<std::string> reported;
            update::PriceWriter writer(
                session, twin, 1,
                {[&](const update::PriceWrite& write, const update::StoredPrice& after) {
                     reported.push_back(write.code + " " + after.text());
                 },
                 [](const update::PriceWrite&) { return std::nullopt; }},
                way);
            // In a transaction, as a pass writes: counted runs need one.
            session.startTransaction(update::passTransaction());
            for (std::size_t i = 0; i < written.size(); ++i) writer.add({"01", "B" + written[i], one, exact[i]});
            writer.flush();
            session.commit();
            ASSERT_EQ(reported.size(), written.size());
            const std::map<std::string, std::string> stored = exactPrices(table);
            for (std::size_t i = 0; i < written.size(); ++i) {
                const std::string& n = written[i];
                EXPECT_EQ(stored.at("B" + n), stored.at("L" + n)) << priceTexts[std::stoul(n)];
                // What the writer was told is what the engine keeps.
                EXPECT_EQ(reported[i], "B" + n + " " + stored.at("L" + n));
            }
            // Blocks are blocks: no row went on its own.
            if (way == update::WriteWay::Packed) {
                EXPECT_EQ(writer.executions(), 1u);
            } else if (way == update::WriteWay::Typed) {
                EXPECT_LE(writer.executions(), (written.size() + 31) / 32);
            }
        }
    }
}

// A packed block spans its long parameters: a few thousand rows, one round
// trip after the queue's short first block. Its parts are sized for the rows the writer is told of; told too few,
// the rows that do not fit go in another execution, none lost.
TEST_P(BatchedPriceBindingTest, ThousandsOfRowsGoInOnePackedBlock)
{
    constexpr std::size_t kRows = 3000;  // more than one text parameter holds
    Query insert(session);
    insert.runStatement("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < " + std::to_string(kRows) +
                        ") DO BEGIN INSERT INTO TWIN_DOUBLE VALUES ('01', 'R' || :i, 1); i = i + 1; END END");
    struct Case {
        const char* name;
        std::optional<std::size_t> told;  // nothing: not told
        double from, to;
        bool oneExecution;
    };
    const Case cases[] = {{"not told", std::nullopt, 1, 2.5, true},
                          {"told its rows", kRows, 2.5, 3.5, true},
                          {"told too few", 10, 3.5, 4.5, false}};
    const update::PriceTable table{"TWIN_DOUBLE", false};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int applied = 0;
        update::PriceWriter writer(session, table, 1,
                                   {[&](const update::PriceWrite&, const update::StoredPrice&) { ++applied; },
                                    [](const update::PriceWrite&) { return std::nullopt; }},
                                   update::WriteWay::Packed);
        if (c.told) writer.expectRows(*c.told);
        std::ostringstream newPrice;
        newPrice << c.to;
        for (std::size_t i = 0; i < kRows; ++i)
            writer.add({"01", "R" + std::to_string(i), update::StoredPrice::ofDouble(c.from),
                        update::StoredPrice::ofDouble(c.to)});
        writer.flush();
        EXPECT_EQ(applied, int(kRows));
        // A queue's first block is short (a mass change stops it at its first
        // row); all the rest go in one.
        if (c.oneExecution)
            EXPECT_EQ(writer.executions(), 2u);
        else
            EXPECT_GT(writer.executions(), 2u);
        insert.openSelect("SELECT COUNT(*) FROM TWIN_DOUBLE WHERE M_Price = " + newPrice.str());
        EXPECT_EQ(insert.columnAsString(0), std::to_string(kRows));
    }
}

INSTANTIATE_TEST_SUITE_P(Connections, BatchedPriceBindingTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "ThroughServer" : "InProcess"); });

using PassIntoNumericColumnTest = pass_test::UpdatePassTest;

// The whole pass on a back office whose PLU prices are NUMERIC(15,2): each
// new price must equal what the literal statement stores on a twin row.
TEST_F(PassIntoNumericColumnTest, StoresWhatTheLiteralStatementStores)
{
    db.execute("DROP TABLE MAS_PLU");
    db.execute("CREATE TABLE MAS_PLU (M_MENUCODE VARCHAR(10) NOT NULL, M_CODE VARCHAR(20) NOT NULL, "
               "M_Price NUMERIC(15,2), M_PROGRAM VARCHAR(30), PRIMARY KEY (M_MENUCODE, M_CODE))");
    db.execute("GRANT ALL ON MAS_PLU TO PUBLIC");
    struct Case {
        const char* code;
        const char* price;
        const char* newPriceText;  // at 0 % -> 5 %: the rounded price x 1.05
    };
    const Case cases[] = {{"A", "4.70", "4.935"}, {"B", "0.50", "0.525"}, {"C", "2.50", "2.625"},
                          {"D", "2.10", "2.205"}, {"E", "10.60", "11.13"}};
    for (const Case& c : cases) {
        insert({"MAS_PLU", "01", c.code, c.price, "00000001"});
        // The twin has no price, so the pass never selects it.
        insert({"MAS_PLU", "01", (std::string("TWIN-") + c.code).c_str(), "0", "00000001"});
    }
    settings = {{0, 5, "1"}};
    ASSERT_EQ(run(), PassOutcome::Completed);

    Query reader(session);
    Query literal(session);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string twin = std::string("TWIN-") + c.code;
        literal.runStatement(literalUpdate("MAS_PLU", c.newPriceText, "01", twin));
        EXPECT_EQ(storedValue(reader, "MAS_PLU", c.code), storedValue(reader, "MAS_PLU", twin));
    }
}

}  // namespace
