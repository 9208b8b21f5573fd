/*
 * Pins down what happens to queries and prepared statements when the session or transaction under
 * them ends. Each test opens cursors on a session, ends something beneath them by disconnect,
 * commit or destruction, and then checks which calls still answer quietly and which throw. The
 * fixture's two rows give a cursor something left to fetch at that moment.
 */
#include <gtest/gtest.h>

#include <memory>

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

class SessionLifetimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.execute("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price) VALUES ('01', '1001', 1)");
        db.execute("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price) VALUES ('01', '1002', 2)");
    }

    TempDatabase db;
};

TEST_F(SessionLifetimeTest, DisconnectClosesOpenQueriesAndStatements)
{
    DatabaseSession session;
    session.connect(db.connectionParams());
    Query query(session);
    query.openSelect("SELECT M_CODE FROM MAS_PLU");
    PreparedStatement cursor(session, "SELECT M_CODE FROM MAS_PLU");
    cursor.open();
    ASSERT_TRUE(cursor.fetch());
    // The first cursor was opened before this call and the next one is opened after it, so the
    // disconnect meets cursors both outside and inside an explicit transaction.
    session.startTransaction();
    PreparedStatement inTransaction(session, "SELECT M_CODE FROM MAS_PLU");
    inTransaction.open();

    session.disconnect();
    EXPECT_FALSE(session.connected());
    EXPECT_FALSE(query.isOpen());
    EXPECT_TRUE(query.eof());
    EXPECT_FALSE(cursor.prepared());
    // Fetching from a dead cursor just reports no row, whereas running the statement again is an
    // error.
    EXPECT_FALSE(cursor.fetch());
    EXPECT_THROW(cursor.execute(), DatabaseError);
    EXPECT_THROW(query.openSelect("SELECT M_CODE FROM MAS_PLU"), DatabaseError);
    // A second disconnect must be harmless.
    session.disconnect();

    // The session is usable again after a new connect.
    session.connect(db.connectionParams());
    // The same Query object works again, but the prepared statements would have to be prepared
    // anew.
    query.openSelect("SELECT M_CODE FROM MAS_PLU");
    EXPECT_EQ(query.rowCount(), 2);
}

TEST_F(SessionLifetimeTest, CommitEndsCursorsOfTheTransaction)
{
    DatabaseSession session;
    session.connect(db.connectionParams());
    session.startTransaction();
    PreparedStatement cursor(session, "SELECT M_CODE FROM MAS_PLU");
    cursor.open();
    ASSERT_TRUE(cursor.fetch());
    session.commit();
    EXPECT_FALSE(cursor.fetch());
    // Still prepared: it runs again, now in a transaction of its own.
    cursor.open();
    EXPECT_TRUE(cursor.fetch());
}

TEST_F(SessionLifetimeTest, QueriesMayOutliveTheirSession)
{
    auto session = std::make_unique<DatabaseSession>();
    session->connect(db.connectionParams());
    Query query(*session);
    query.openSelect("SELECT M_CODE FROM MAS_PLU");
    PreparedStatement statement(*session, "UPDATE MAS_PLU SET M_Price = ? WHERE M_CODE = '1001'");
    // The statement was prepared before the transaction began, yet its execution belongs to it.
    session->startTransaction();
    statement.setDouble(0, 5.0);
    statement.execute();

    session.reset();
    EXPECT_FALSE(query.isOpen());
    EXPECT_THROW(query.runStatement("DELETE FROM MAS_PLU"), DatabaseError);
    EXPECT_THROW(statement.execute(), DatabaseError);
    // Still the inserted price: destroying the session rolled back the uncommitted 5.0.
    EXPECT_EQ(db.scalar("SELECT M_Price FROM MAS_PLU WHERE M_CODE = '1001'"), "1");
}

}  // namespace
