/*
 * Follows explicit transactions to each of their ends: commit, rollback, disconnect and a lock
 * conflict. The session under test makes changes, and the stored price is then read over the
 * fixture's own connection, which shows just what has been committed. Queries and prepared
 * statements of a session share its open transaction, so they succeed or vanish together.
 */
#include <gtest/gtest.h>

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

class SessionTransactionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.execute("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) "
                   "VALUES ('01', '1001', 10.60, '01000101')");
        session.connect(db.connectionParams());
    }

    // Does not go through the session under test, so it cannot see that session's uncommitted
    // changes.
    std::string storedPrice() { return db.scalar("SELECT M_Price FROM MAS_PLU WHERE M_CODE = '1001'"); }

    TempDatabase db;
    DatabaseSession session;
};

TEST_F(SessionTransactionTest, ExplicitTransactionEndsAsCommittedOrRolledBack)
{
    struct Case {
        bool commit;
        const char* priceAfter;
    };
    // Rollback runs first and must leave 10.6; commit then starts from the same price and must
    // leave 11.25.
    for (const Case c : {Case{false, "10.6"}, Case{true, "11.25"}}) {
        SCOPED_TRACE(c.commit ? "commit" : "rollback");
        // Puts both rounds on the same starting price, whatever the one before left behind.
        db.execute("UPDATE MAS_PLU SET M_Price = 10.60");
        session.startTransaction();
        ASSERT_TRUE(session.inTransaction());
        Query update(session);
        update.runStatement("UPDATE MAS_PLU SET M_Price = 11.25 WHERE M_CODE = '1001'");
        // A second kind of write in the same transaction: the final count shows whether it shared
        // the fate of the update.
        PreparedStatement insert(session, "INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price) VALUES ('09', ?, 1)");
        insert.setString(0, "9001");
        insert.execute();

        // Inside the transaction the session sees its own changes; other
        // connections do not, until it commits.
        Query select(session);
        select.openSelect("SELECT M_Price FROM MAS_PLU WHERE M_CODE = '1001'");
        EXPECT_EQ(select.fieldAsString("M_Price"), "11.25");
        EXPECT_EQ(storedPrice(), "10.6");

        if (c.commit)
            session.commit();
        else
            session.rollback();
        EXPECT_FALSE(session.inTransaction());
        EXPECT_EQ(storedPrice(), c.priceAfter);
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM MAS_PLU WHERE M_MENUCODE = '09'"), c.commit ? "1" : "0");
        // Removes the row the commit round leaves; after a rollback there is nothing to delete.
        db.execute("DELETE FROM MAS_PLU WHERE M_MENUCODE = '09'");
    }
}

TEST_F(SessionTransactionTest, EndingWithoutATransactionDoesNothing)
{
    // With no transaction open both calls return quietly, so cleanup code may call them without
    // asking first.
    session.commit();
    session.rollback();
    EXPECT_FALSE(session.inTransaction());
    session.startTransaction();
    // Transactions do not nest. The failed call leaves the first one to be ended by the rollback
    // below.
    EXPECT_THROW(session.startTransaction(), DatabaseError);
    session.rollback();
}

TEST_F(SessionTransactionTest, DisconnectRollsBackAnOpenTransaction)
{
    session.startTransaction();
    Query update(session);
    update.runStatement("UPDATE MAS_PLU SET M_Price = 99 WHERE M_CODE = '1001'");
    session.disconnect();
    EXPECT_FALSE(session.inTransaction());
    EXPECT_EQ(storedPrice(), "10.6");
}

// A row held by another connection's uncommitted update makes the statement
// fail after the lock timeout instead of waiting for ever.
TEST_F(SessionTransactionTest, LockedRowFailsWithLockConflictAfterTimeout)
{
    DatabaseSession holder;
    holder.connect(db.connectionParams());
    holder.startTransaction();
    Query hold(holder);
    // Never committed: the row stays locked until the holder rolls back at the end of the test.
    hold.runStatement("UPDATE MAS_PLU SET M_Price = 1 WHERE M_CODE = '1001'");

    // The wait for the lock is limited to one second, so the test ends even though the holder does
    // not let go in the meantime.
    session.startTransaction({.snapshot = true, .lockTimeoutSeconds = 1});
    PreparedStatement update(session, "UPDATE MAS_PLU SET M_Price = ? WHERE M_CODE = ?");
    update.setDouble(0, 2.0);
    update.setString(1, "1001");
    try {
        update.execute();
        FAIL() << "updated a locked row";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("update conflicts with concurrent update"), std::string::npos)
            << e.what();
    }
    session.rollback();
    holder.rollback();
    // Neither 1 nor 2 was stored, as both sides rolled back.
    EXPECT_EQ(storedPrice(), "10.6");
}

}  // namespace
