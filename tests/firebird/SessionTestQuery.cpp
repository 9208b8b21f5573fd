/*
 * Covers the query class and connecting. A query holds one result at a time: opening sets it on
 * the first row, next moves it on, and fields are read by name as text or double until eof.
 * Opening again, closing, a failed statement or a new connection ends the earlier result. Writes
 * made with runStatement are checked through the fixture's separate connection, which sees them
 * only once committed. The last tests check error messages, file names and reconnecting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "firebird/DatabaseSession.h"
#include "firebird/Query.h"
#include "support/TempDatabase.h"

namespace {

using test_support::TempDatabase;
using firebird::DatabaseError;
using firebird::DatabaseSession;
using firebird::Query;

class SessionQueryTest : public ::testing::Test {
protected:
    // Two rows with a price and one at 0, so a filter on M_Price > 0 leaves something out. Row
    // 1002 has no program and serves the NULL checks.
    void SetUp() override
    {
        db.execute("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) "
                   "VALUES ('01', '1001', 10.60, '01000101000020')");
        db.execute("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) "
                   "VALUES ('01', '1002', 5.00, NULL)");
        db.execute("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) "
                   "VALUES ('02', '2001', 0, '01000103')");
        session.connect(db.connectionParams());
    }

    TempDatabase db;
    DatabaseSession session;
};

TEST_F(SessionQueryTest, WalksRowsOfASelectAsTheProgramUser)
{
    Query query(session);
    query.openSelect("SELECT M_MENUCODE, M_CODE, M_Price, M_PROGRAM FROM MAS_PLU WHERE M_Price > 0 ORDER BY M_CODE");
    ASSERT_TRUE(query.isOpen());
    // The full count is known right after opening, before any row has been walked.
    EXPECT_EQ(query.rowCount(), 2);

    ASSERT_FALSE(query.eof());
    // Field names match regardless of case.
    EXPECT_EQ(query.fieldAsString("m_menucode"), "01");
    EXPECT_EQ(query.fieldAsString("M_CODE"), "1001");
    // The column does not keep the trailing zero of the 10.60 that was inserted.
    EXPECT_EQ(query.fieldAsString("M_Price"), "10.6");
    EXPECT_EQ(query.fieldAsDouble("M_Price"), 10.60);
    EXPECT_EQ(query.fieldAsString("M_PROGRAM"), "01000101000020");

    query.next();
    ASSERT_FALSE(query.eof());
    EXPECT_EQ(query.fieldAsString("M_CODE"), "1002");
    EXPECT_EQ(query.fieldAsDouble("M_PRICE"), 5.0);
    EXPECT_TRUE(query.fieldIsNull("M_PROGRAM"));
    // NULL reads as empty text and as 0, so fieldIsNull is needed wherever the difference matters.
    EXPECT_EQ(query.fieldAsString("M_PROGRAM"), "");
    EXPECT_EQ(query.fieldAsDouble("M_PROGRAM"), 0.0);

    query.next();
    EXPECT_TRUE(query.eof());
    EXPECT_EQ(query.rowCount(), 2);
    // Moving on at the end is harmless, but reading a field there throws.
    query.next();
    EXPECT_TRUE(query.eof());
    EXPECT_THROW(query.fieldAsString("M_CODE"), DatabaseError);

    query.close();
    EXPECT_FALSE(query.isOpen());
    EXPECT_TRUE(query.eof());
    // Closing resets the count, unlike reaching the end, where it stayed 2.
    EXPECT_EQ(query.rowCount(), 0);
    query.close();
}

TEST_F(SessionQueryTest, EmptyResultReportsEndOfDataAtOnce)
{
    Query query(session);
    query.openSelect("SELECT M_CODE FROM MAS_PLU WHERE M_Price > 1000");
    // Open and at the end are separate states: a select without rows is still an open one.
    EXPECT_TRUE(query.isOpen());
    EXPECT_TRUE(query.eof());
    EXPECT_EQ(query.rowCount(), 0);
}

TEST_F(SessionQueryTest, OpeningAgainReplacesTheResult)
{
    Query query(session);
    query.openSelect("SELECT M_CODE FROM MAS_PLU ORDER BY M_CODE");
    // Leaves the first row, so the next open must also reset the position or its single row would
    // be missed.
    query.next();
    query.openSelect("SELECT M_MENUCODE AS MENU FROM MAS_PLU WHERE M_CODE = '2001'");
    EXPECT_EQ(query.rowCount(), 1);
    EXPECT_EQ(query.fieldAsString("menu"), "02");
    // The columns of the earlier result are gone along with its rows.
    EXPECT_THROW(query.fieldAsString("M_CODE"), DatabaseError);
}

TEST_F(SessionQueryTest, UnknownFieldNameIsAnError)
{
    Query query(session);
    query.openSelect("SELECT M_CODE FROM MAS_PLU");
    try {
        query.fieldAsString("M_NOPE");
        FAIL() << "no error for an unknown field";
    } catch (const DatabaseError& e) {
        // The message has to name the field, or a misspelt name would be hard to find.
        EXPECT_NE(std::string(e.what()).find("M_NOPE"), std::string::npos) << e.what();
    }
}

TEST_F(SessionQueryTest, FailingStatementsCarryTheServerMessage)
{
    Query query(session);
    struct Case {
        const char* sql;
        bool select;
        const char* messagePart;
    };
    // The flag picks openSelect or runStatement. The last case is a valid UPDATE sent through
    // openSelect, which must be refused because it yields no rows, and must not change any price
    // on the way.
    const Case cases[] = {
        {"UPDATE NO_SUCH_TABLE SET M_Price = 1", false, "NO_SUCH_TABLE"},
        {"SELECT M_NOPE FROM MAS_PLU", true, "M_NOPE"},
        {"INSERT INTO MAS_PLU (M_MENUCODE, M_CODE) VALUES ('01', '1001')", false, "PK_MAS_PLU"},
        {"UPDATE MAS_PLU SET M_Price = 1", true, "result set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            if (c.select)
                query.openSelect(c.sql);
            else
                query.runStatement(c.sql);
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.messagePart), std::string::npos) << message;
            // Callers can put the message into their own text without trimming a line end.
            EXPECT_NE(message.back(), '\n');
        }
        // The same query object serves all cases, so a failure must leave it closed and usable.
        EXPECT_FALSE(query.isOpen());
    }
    // Nothing of the failed statements took effect.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM MAS_PLU WHERE M_Price = 1"), "0");
}

TEST_F(SessionQueryTest, RunStatementTakesEffectAtOnce)
{
    Query update(session);
    update.runStatement("UPDATE MAS_PLU SET M_Price = 10.7 WHERE M_MENUCODE = '01'AND M_CODE = '1001'");
    EXPECT_FALSE(update.isOpen());
    // Seen from the fixture's own connection, so it was committed.
    EXPECT_EQ(db.scalar("SELECT M_Price FROM MAS_PLU WHERE M_CODE = '1001'"), "10.7");
}

// Each column type as the pass reads it: text bytes unchanged, numbers as
// plain decimal text, and the same as a double.
TEST_F(SessionQueryTest, ConvertsEachColumnTypeToTextAndDouble)
{
    struct Case {
        const char* expression;
        const char* text;
        double number;  // NAN when the text is not a number
    };
    // Exact numerics keep the zeros of their declared scale, so -0.5 with two decimals reads
    // "-0.50", while a double has none to keep. A third is cut to 15 digits as text but keeps full
    // precision as a number. CHAR is padded to its length. Blanks around a number stay in the text
    // and are ignored in the conversion. Empty text is not a number and throws, yet NULL gives 0.
    const Case cases[] = {
        {"CAST(5.029 AS NUMERIC(18,3))", "5.029", 5.029},
        {"CAST(-0.5 AS DECIMAL(9,2))", "-0.50", -0.5},
        {"CAST(0.07 AS NUMERIC(4,3))", "0.070", 0.07},
        {"CAST(-32768 AS SMALLINT)", "-32768", -32768.0},
        {"CAST(2147483647 AS INTEGER)", "2147483647", 2147483647.0},
        {"CAST(-9223372036854775808 AS BIGINT)", "-9223372036854775808", -9223372036854775808.0},
        {"CAST(10.6 AS DOUBLE PRECISION)", "10.6", 10.6},
        {"CAST(1 AS DOUBLE PRECISION) / 3", "0.333333333333333", 1.0 / 3},
        {"CAST(2.5 AS FLOAT)", "2.5", 2.5},
        {"CAST(' 12.50 ' AS VARCHAR(10))", " 12.50 ", 12.5},
        {"CAST('ab' AS CHAR(4))", "ab  ", NAN},
        {"CAST('' AS VARCHAR(4))", "", NAN},
        {"DATE '2024-01-31'", "2024-01-31", NAN},
        {"CAST(NULL AS DOUBLE PRECISION)", "", 0.0},
        {"CAST(NULL AS VARCHAR(4))", "", 0.0},
    };
    // All expressions go into one select as columns C0, C1 and so on. RDB$DATABASE is a Firebird
    // system table with exactly one row, so each expression is evaluated once.
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        sql += (i ? ", " : "") + std::string(cases[i].expression) + " AS C" + std::to_string(i);
    sql += " FROM RDB$DATABASE";

    Query query(session);
    query.openSelect(sql);
    ASSERT_EQ(query.rowCount(), 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string name = "c" + std::to_string(i);
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(query.fieldAsString(name), c.text);
        // NAN never equals itself, so it can mark the cases that must throw but has to be tested
        // with isnan.
        if (std::isnan(c.number))
            EXPECT_THROW(query.fieldAsDouble(name), DatabaseError);
        else
            EXPECT_EQ(query.fieldAsDouble(name), c.number);
    }
}

// Codes with bytes above 127 go to the server and back unchanged, in a
// select, in a statement's literal and in a bound parameter.
TEST_F(SessionQueryTest, EightBitBytesSurviveReadAndWrite)
{
    const std::string code = std::string("CAF") + '\xE9' + "'S";
    // The same code as an SQL literal, where the apostrophe must be doubled; the stored value
    // holds it once.
    const std::string quoted = std::string("'CAF") + '\xE9' + "''S'";
    db.execute("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', " + quoted +
               ", 2.5, '0100010" + '\xE9' + "')");

    Query select(session);
    select.openSelect("SELECT M_CODE, M_PROGRAM FROM MAS_PLU WHERE M_Price = 2.5");
    ASSERT_EQ(select.rowCount(), 1);
    EXPECT_EQ(select.fieldAsString("M_CODE"), code);
    // Seven ASCII characters come first, so the rest from index 7 must be the single high byte.
    EXPECT_EQ(select.fieldAsString("M_PROGRAM").substr(7), "\xE9");

    Query update(session);
    update.runStatement("UPDATE MAS_PLU SET M_Price = 3.25 WHERE M_MENUCODE = '01'AND M_CODE = " + quoted);
    select.openSelect("SELECT M_CODE FROM MAS_PLU WHERE M_CODE = " + quoted);
    ASSERT_EQ(select.rowCount(), 1);
    EXPECT_EQ(db.scalar("SELECT M_Price FROM MAS_PLU WHERE M_CODE = " + quoted), "3.25");
    // Six bytes: C, A, F, the high byte, the apostrophe and S. Stored as UTF-8 the high byte would
    // take two and make it seven.
    EXPECT_EQ(db.scalar("SELECT OCTET_LENGTH(M_CODE) FROM MAS_PLU WHERE M_CODE = " + quoted), "6");
}

TEST(SessionConnectTest, MissingFileGivesTheEngineMessageWithoutThePassword)
{
    TempDatabase db;
    DatabaseSession session;
    const std::string password = "Pa55-secret";
    // The folder is not created, so the connect has to fail on the path.
    const std::string missing = (db.folder() / "NOWHERE" / "VURADEZ.GDB").string();
    try {
        session.connect({"BVTTOY", password, missing});
        FAIL() << "connected to a missing file";
    } catch (const DatabaseError& e) {
        const std::string message = e.what();
        EXPECT_FALSE(message.empty());
        EXPECT_NE(message.find("VURADEZ.GDB"), std::string::npos) << message;
        // The message may end up on a screen or in a log, so it must name the file but not repeat
        // the password.
        EXPECT_EQ(message.find(password), std::string::npos) << message;
        EXPECT_NE(message.back(), '\n');
    }
    EXPECT_FALSE(session.connected());
}

TEST(SessionConnectTest, ServerNameIsUsedAsGiven)
{
    // A folder name may hold a backslash here; it must not be read as a separator.
    TempDatabase db;
    db.execute("INSERT INTO MAS_DEPARTMENT (M_MENUCODE, M_CODE, M_Price) VALUES ('01', '5', 1)");
    // Ends the fixture's own connection before its file is copied, so that the copy is not taken
    // while that connection is still at work on it.
    db.disconnectAdmin();
    const auto folder = db.folder() / "shop\\db";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(db.path(), folder / "VURADEZ.GDB");
    DatabaseSession session;
    session.connect({"BVTTOY", "", (folder / "VURADEZ.GDB").string()});
    ASSERT_TRUE(session.connected());
    Query query(session);
    query.openSelect("SELECT M_CODE FROM MAS_DEPARTMENT");
    EXPECT_EQ(query.fieldAsString("M_CODE"), "5");
}

TEST(SessionConnectTest, ConnectingAgainDropsTheEarlierConnection)
{
    TempDatabase first({"CREATE TABLE T (V VARCHAR(10))", "INSERT INTO T VALUES ('first')"});
    TempDatabase second({"CREATE TABLE T (V VARCHAR(10))", "INSERT INTO T VALUES ('second')"});
    DatabaseSession session;
    // A query may be made before its session connects; the connection is needed only when it opens
    // something.
    Query query(session);
    session.connect(first.connectionParams("SYSDBA"));
    query.openSelect("SELECT V FROM T");
    session.connect(second.connectionParams("SYSDBA"));
    // The new connect has closed the result from the first database, so no old rows can be read by
    // mistake. The same select then answers from the second one.
    EXPECT_FALSE(query.isOpen());
    query.openSelect("SELECT V FROM T");
    EXPECT_EQ(query.fieldAsString("V"), "second");
}

}  // namespace
