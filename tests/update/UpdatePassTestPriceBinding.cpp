#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <cstdint>
#include <string>

#include "UpdatePassTestFixture.h"
#include "support/FirebirdServer.h"
#include "pricing/SellingPrice.h"
#include "pricing/TextOps.h"
#include "firebird/PreparedStatement.h"
#include "update/PriceLiteral.h"
#include "update/PriceWriter.h"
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

class PriceBindingTest : public pass_test::UpdatePassTest {
protected:
    void SetUp() override
    {
        for (const char* table : kTwinTables) {
            const std::string type = std::string(table) == "TWIN_DOUBLE" ? "DOUBLE PRECISION" : "NUMERIC(15,2)";
            db.execute(std::string("CREATE TABLE ") + table +
                       " (M_MENUCODE VARCHAR(10) NOT NULL, M_CODE VARCHAR(10) NOT NULL, M_Price " + type + ")");
            db.execute(std::string("GRANT ALL ON ") + table + " TO PUBLIC");
            db.execute(std::string("INSERT INTO ") + table + " VALUES ('01', 'LITERAL', NULL)");
            db.execute(std::string("INSERT INTO ") + table + " VALUES ('01', 'BOUND', NULL)");
        }
        if (throughServer()) db.serveThrough(test_support::FirebirdServer::shared());
        session.connect(db.connectionParams());
    }

    virtual bool throughServer() const { return false; }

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

// Prices written in one batch (and by the writer's per-row statement) land
// exactly where the literal statement puts them, and a price the column
// cannot take fails the batch with the engine's own message, changing nothing.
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
    for (const bool batches : {true, false}) {
        for (const char* table : kTwinTables) {
            SCOPED_TRACE(std::string(table) + (batches ? " batched" : " per row"));
            literal.runStatement(std::string("DELETE FROM ") + table);
            const update::PriceTable twin{table, false};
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
            ASSERT_EQ(std::string(table) == "TWIN_NUMERIC", !literalFailure.empty());

            int applied = 0;
            // The size the pass takes on this connection.
            update::PriceWriter writer(session, twin, 1,
                                       {[&](const update::PriceWrite&, const update::StoredPrice&) { ++applied; },
                                        [](const update::PriceWrite&) { return std::nullopt; }},
                                       session.throughServer() ? update::PriceWriter::kBatchRowsThroughServer
                                                               : update::PriceWriter::kBatchRowsInProcess);
            if (!batches) writer.disableBatches();
            for (const std::string& n : written)
                writer.add({"01", "B" + n, update::StoredPrice::ofScaled(1, 0), priceTexts[std::stoul(n)], {}});
            writer.flush();
            EXPECT_EQ(applied, int(written.size()));
            EXPECT_EQ(writer.executions(),
                      batches ? (written.size() + writer.batchRows() - 1) / writer.batchRows() : written.size());
            for (const std::string& n : written)
                EXPECT_EQ(storedValue(reader, table, "B" + n), storedValue(reader, table, "L" + n)) << priceTexts[std::stoul(n)];

            if (!literalFailure.empty()) {
                // The rejected price in the middle of a batch: its own message, no row changed.
                session.startTransaction(update::passTransaction());
                update::PriceWriter failing(session, twin, 1, {[](auto&, auto&) {}, [](auto&) { return std::nullopt; }});
                if (!batches) failing.disableBatches();
                try {
                    failing.add({"01", "B0", update::StoredPrice::ofScaled(1070, -2), "1", {}});
                    failing.add({"01", "B1", update::StoredPrice::ofScaled(503, -2), "1.23456789012346E17", {}});
                    failing.flush();
                    ADD_FAILURE() << "the batch took a price the column cannot hold";
                } catch (const update::UpdateStatementError& e) {
                    // A bound value is converted before the statement runs, so
                    // the engine puts its DSQL lines in front of the same message.
                    EXPECT_NE(std::string(e.what()).find(literalFailure), std::string::npos) << e.what();
                }
                session.rollback();
                EXPECT_EQ(storedValue(reader, table, "B0"), storedValue(reader, table, "L0"));
            }
        }
    }
}

// A block larger than the engine takes (here past its 255 contexts) is
// halved until it is taken, rather than falling back to a statement per row.
TEST_F(PriceBindingTest, ABlockTooLargeForTheEngineIsHalvedNotDropped)
{
    Query rows(session);
    for (int i = 0; i < 300; ++i)
        rows.runStatement("INSERT INTO TWIN_DOUBLE VALUES ('01', 'R" + std::to_string(i) + "', 1)");
    int applied = 0;
    const update::PriceTable table{"TWIN_DOUBLE", false};
    update::PriceWriter writer(session, table, 1,
                               {[&](const update::PriceWrite&, const update::StoredPrice&) { ++applied; },
                                [](const update::PriceWrite&) { return std::nullopt; }},
                               512);
    for (int i = 0; i < 300; ++i)
        writer.add({"01", "R" + std::to_string(i), update::StoredPrice::ofScaled(1, 0), "2.5", {}});
    writer.flush();
    EXPECT_EQ(applied, 300);
    EXPECT_EQ(writer.batchRows(), 128u);
    EXPECT_EQ(writer.executions(), 3u);
    rows.openSelect("SELECT COUNT(*) FROM TWIN_DOUBLE WHERE M_Price = 2.5");
    EXPECT_EQ(rows.columnAsString(0), "300");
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
    settings = {"0", "5"};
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
