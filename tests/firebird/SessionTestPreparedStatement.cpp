/*
 * Exercises prepared statements from binding to fetching: values go in by zero-based parameter
 * index, the statement runs, and the effect is read back through a separate query or the fixture's
 * own connection. Bindings stay in place between executions, so a test sets again just what
 * changes. The two department rows serve as a pair: code 5 takes bound values and code 7 takes
 * literals, or stands for a row with a NULL program.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "firebird/DatabaseSession.h"
#include "firebird/PreparedStatement.h"
#include "firebird/Query.h"
#include "support/TempDatabase.h"

namespace {

using test_support::TempDatabase;
using firebird::DatabaseError;
using firebird::DatabaseSession;
using firebird::PreparedStatement;
using firebird::Query;

class SessionPreparedStatementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.execute("INSERT INTO MAS_DEPARTMENT (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) "
                   "VALUES ('01', '5', 3.5, '10001003000020')");
        db.execute("INSERT INTO MAS_DEPARTMENT (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) "
                   "VALUES ('01', '7', 0, NULL)");
        session.connect(db.connectionParams());
    }

    // Reads through the session under test, so it also sees changes not yet committed. A NULL
    // price would come back as 0, which is why the NULL test does not use it.
    double priceOf(const std::string& code)
    {
        Query query(session);
        query.openSelect("SELECT M_Price FROM MAS_DEPARTMENT WHERE M_CODE = '" + code + "'");
        return query.fieldAsDouble("M_Price");
    }

    // Declared before the session, so the session is destroyed first and is gone when the database
    // is cleaned up.
    TempDatabase db;
    DatabaseSession session;
};

// A bound exact numeric must store the same double as the same number
// written as a literal in the statement text.
TEST_F(SessionPreparedStatementTest, ScaledIntegerStoresWhatTheLiteralStores)
{
    struct Case {
        std::int64_t value;
        int scale;
        const char* literal;
    };
    // The number meant is value times ten to the power of scale: 5029 with -3 is 5.029, and 12
    // with 2 is 1200. The long values have 15 and 16 digits, close to the limit of a double, where
    // a careless conversion would differ in the last bit.
    const Case cases[] = {
        {5029, -3, "5.029"},
        {107, -1, "10.7"},
        {0, 0, "0"},
        {-105, -2, "-1.05"},
        {123456789012345, -14, "1.23456789012345"},
        {4999999999999999, -15, "4.999999999999999"},
        {12, 2, "1200"},
    };
    PreparedStatement update(session, "UPDATE MAS_DEPARTMENT SET M_Price = ? WHERE M_MENUCODE = ? AND M_CODE = ?");
    Query literal(session);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        update.setScaledInt64(0, c.value, c.scale);
        update.setString(1, "01");
        update.setString(2, "5");
        update.execute();
        EXPECT_EQ(update.affectedRows(), 1u);
        literal.runStatement(std::string("UPDATE MAS_DEPARTMENT SET M_Price = ") + c.literal +
                             " WHERE M_MENUCODE = '01'AND M_CODE = '7'");
        const double bound = priceOf("5");
        const double written = priceOf("7");
        // Compares bits rather than values, because == would accept -0.0 for 0.0.
        EXPECT_EQ(std::memcmp(&bound, &written, sizeof bound), 0) << bound << " vs " << written;
    }
}

TEST_F(SessionPreparedStatementTest, DoubleNullAndMissingRow)
{
    PreparedStatement update(session, "UPDATE MAS_DEPARTMENT SET M_Price = ? WHERE M_MENUCODE = ? AND M_CODE = ?");
    ASSERT_EQ(update.parameterCount(), 3u);
    // The sum is not the double nearest to 0.3, so a detour through rounded text would show up in
    // the exact comparison below.
    update.setDouble(0, 0.1 + 0.2);
    update.setString(1, "01");
    update.setString(2, "5");
    update.execute();
    EXPECT_EQ(priceOf("5"), 0.1 + 0.2);

    // Only the price is bound again; the menu code and code keep their earlier values.
    update.setNull(0);
    update.execute();
    // COALESCE turns NULL into -1, which tells it apart from a stored 0.
    EXPECT_EQ(db.scalar("SELECT COALESCE(M_Price, -1) FROM MAS_DEPARTMENT WHERE M_CODE = '5'"), "-1");

    update.setDouble(0, 1.0);
    update.setString(2, "404");
    update.execute();
    // Matching no row is not an error; the count is the one sign of it.
    EXPECT_EQ(update.affectedRows(), 0u);

    // Three parameters have indexes 0 to 2, so 3 is the first one out of range.
    EXPECT_THROW(update.setDouble(3, 1.0), DatabaseError);
}

// One statement executed with values of changing lengths and types keeps
// binding each execution's own values.
TEST_F(SessionPreparedStatementTest, ReexecutesWithChangingValueShapes)
{
    session.startTransaction();
    PreparedStatement insert(session, "INSERT INTO MAS_SCAN_PLU (M_MENUCODE, M_CODE, M_Price, M_DEPARTMENT) "
                                      "VALUES (?, ?, ?, ?)");
    for (int i = 0; i < 40; ++i) {
        insert.setString(0, "01");
        // One to 25 equal letters followed by i: 0 gives "A0", 24 gives 25 times Y and "24", and
        // 25 drops back to "Z25". The length thus both grows and shrinks, and the number keeps the
        // codes unique.
        insert.setString(1, std::string(static_cast<std::size_t>(i % 25 + 1), static_cast<char>('A' + i % 26)) +
                                std::to_string(i));
        // Both branches store i + 0.25, once as a double and once as a scaled integer: for i = 4,
        // 425 with scale -2 is 4.25.
        if (i % 3 == 0)
            insert.setDouble(2, i + 0.25);
        else
            insert.setScaledInt64(2, i * 100 + 25, -2);
        // NULL alternates with text that may have leading zeros: 5 gives "005", 8 gives NULL. A
        // NULL flag left over from the previous execution would be noticed.
        if (i % 4 == 0)
            insert.setNull(3);
        else
            insert.setString(3, std::string(static_cast<std::size_t>(i % 3), '0') + std::to_string(i));
        insert.execute();
    }
    session.commit();

    const auto rows = db.rows("SELECT M_CODE, M_Price, COALESCE(M_DEPARTMENT, 'null') FROM MAS_SCAN_PLU");
    ASSERT_EQ(rows.size(), 40u);
    for (const auto& row : rows) {
        // The select has no ORDER BY, so i is recovered from the digits in the code instead of the
        // row's position.
        const int i = std::stoi(row[0].substr(row[0].find_first_of("0123456789")));
        SCOPED_TRACE(row[0]);
        EXPECT_EQ(row[0].size(), static_cast<std::size_t>(i % 25 + 1) + std::to_string(i).size());
        // A quarter is exact in binary, so plain equality is enough.
        EXPECT_EQ(std::stod(row[1]), i + 0.25);
        EXPECT_EQ(row[2], i % 4 == 0 ? "null" : std::string(static_cast<std::size_t>(i % 3), '0') + std::to_string(i));
    }
}

TEST_F(SessionPreparedStatementTest, LookupSelectWithParameters)
{
    PreparedStatement lookup(session, "SELECT M_PROGRAM, M_Price FROM MAS_DEPARTMENT WHERE M_MENUCODE = ? AND M_CODE = ?");
    struct Case {
        const char* code;
        bool found;
        const char* program;
    };
    // Code 6 has no row, while code 7 has a row whose program is NULL and reads as empty text;
    // fetch is what tells the two apart.
    for (const Case c : {Case{"5", true, "10001003000020"}, Case{"6", false, ""}, Case{"7", true, ""}}) {
        SCOPED_TRACE(c.code);
        lookup.setString(0, "01");
        lookup.setString(1, c.code);
        lookup.open();
        ASSERT_EQ(lookup.fetch(), c.found);
        if (c.found) {
            EXPECT_EQ(lookup.columnAsString(0), c.program);
            EXPECT_FALSE(lookup.fetch());
        }
        // There is no current row here in any case: either the first fetch found none or the
        // second ran past the end.
        EXPECT_THROW(lookup.columnAsString(0), DatabaseError);
        lookup.closeCursor();
    }
    // Unquoted names are folded to upper case by the server, and the name stays available after
    // the cursor is closed.
    EXPECT_EQ(lookup.columnName(1), "M_PRICE");
}

TEST_F(SessionPreparedStatementTest, PrepareFailureCarriesTheServerMessage)
{
    try {
        PreparedStatement bad(session, "UPDATE MAS_NOPE SET M_Price = ?");
        FAIL() << "prepared a statement on a missing table";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("MAS_NOPE"), std::string::npos) << e.what();
    }
}

}  // namespace
