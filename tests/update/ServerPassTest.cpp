#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "UpdatePassTestFixture.h"
#include "firebird/DatabaseSession.h"
#include "firebird/Query.h"
#include "support/EveryRow.h"
#include "support/FirebirdServer.h"
#include "support/ServerTestHelpers.h"
#include "support/TempDatabase.h"
#include "update/UpdatePass.h"

namespace {

using test_support::everyRow;
using test_support::FirebirdServer;
using test_support::TempDatabase;
using firebird::DatabaseSession;
using update::PassOutcome;
using firebird::Query;

// A PLU with price 10.60 and tax code 1 at character 8, which every pass
// below with tax code "1" rewrites.
constexpr const char* kInsertMatchingPlu =
    "INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_NAME, M_Price, M_PROGRAM) "
    "VALUES ('01', '9001', 'MATCHING', 10.60, '00000001')";
constexpr const char* kMatchingPlu = "M_MENUCODE = '01' AND M_CODE = '9001'";

// The update pass run by the program against a back office whose file is
// held by a server, with tills attached beside it.
class ServerPassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        served.execute(kInsertMatchingPlu);
        served.serveThrough(server);
        session.connect(served.connectionParams());
        ASSERT_EQ(server_test::connectionProtocol(session), "TCPv4");
    }

    PassOutcome run() { return update::runUpdatePass(session, settings, observer); }

    // Committed rows, as a connection of the fixture's own sees them.
    std::vector<std::string> servedRows() { return everyRow(served.adminSession()); }

    std::string priceSeenBy(DatabaseSession& reader)
    {
        Query query(reader);
        query.openSelect(std::string("SELECT M_Price FROM MAS_PLU WHERE ") + kMatchingPlu);
        return query.fieldAsString("M_Price");
    }

    FirebirdServer& server = FirebirdServer::shared();
    TempDatabase served{TempDatabase::Contents::SchemaAndDemoData};
    DatabaseSession session;
    update::PassSettings settings{{6, 7, "1"}};
    pass_test::RecordingObserver observer;
};

// Prices carried over the wire, both ways, must not differ from prices the
// engine reads and writes in-process by a single bit.
TEST_F(ServerPassTest, StoresExactlyThePricesOfTheSamePassInProcess)
{
    TempDatabase inProcess(TempDatabase::Contents::SchemaAndDemoData);
    inProcess.execute(kInsertMatchingPlu);
    DatabaseSession local;
    local.connect(inProcess.connectionParams());
    ASSERT_EQ(servedRows(), everyRow(inProcess.adminSession()));

    // One after the other, so later passes start from prices with many digits.
    const pricing::RateChange changes[] = {{6, 7, "1", false}, {7, 19, "2", true}, {0, 25, "3", false}, {19, 6, "", true}};
    for (const pricing::RateChange& change : changes) {
        SCOPED_TRACE(change.describe());
        settings = {change};
        pass_test::RecordingObserver localObserver;

        const std::vector<std::string> before = servedRows();
        ASSERT_EQ(run(), PassOutcome::Completed);
        ASSERT_EQ(update::runUpdatePass(local, settings, localObserver), PassOutcome::Completed);
        const std::vector<std::string> after = servedRows();
        EXPECT_NE(after, before);
        EXPECT_EQ(after, everyRow(inProcess.adminSession()));
    }
}

// A till attached and idle, with a snapshot open from before the pass, does
// not hold the pass up; it sees the new prices once its snapshot ends.
TEST_F(ServerPassTest, IdleTillAttachedDuringThePass)
{
    DatabaseSession till;
    till.connect(served.connectionParams(FirebirdServer::kTestUser));
    till.startTransaction();
    const std::string oldPrice = priceSeenBy(till);
    ASSERT_EQ(oldPrice, "10.6");

    ASSERT_EQ(run(), PassOutcome::Completed);
    EXPECT_EQ(priceSeenBy(session), "10.7");
    EXPECT_EQ(priceSeenBy(till), oldPrice);
    till.commit();
    EXPECT_EQ(priceSeenBy(till), "10.7");
}

TEST_F(ServerPassTest, RowHeldByATillFailsThePassWithinTheLockWaitChangingNothing)
{
    DatabaseSession till;
    till.connect(served.connectionParams(FirebirdServer::kTestUser));
    till.startTransaction();
    Query sale(till);
    sale.runStatement(std::string("UPDATE MAS_PLU SET M_NAME = 'ON HOLD' WHERE ") + kMatchingPlu);

    settings.lockTimeoutSeconds = 1;
    const std::vector<std::string> before = servedRows();
    const auto started = std::chrono::steady_clock::now();
    try {
        run();
        ADD_FAILURE() << "the pass did not fail";
    } catch (const update::UpdateStatementError& e) {
        EXPECT_NE(std::string(e.what()).find("update conflicts with concurrent update"), std::string::npos)
            << e.what();
    }
    // The lock wait plus ample slack for the rest of the pass, yet short of
    // the 10 s a pass waits by default.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(settings.lockTimeoutSeconds + 5));
    EXPECT_EQ(servedRows(), before);
    EXPECT_TRUE(session.connected());
    EXPECT_FALSE(session.inTransaction());

    // Once the till lets go, the pass goes through.
    till.rollback();
    ASSERT_EQ(run(), PassOutcome::Completed);
    EXPECT_EQ(priceSeenBy(till), "10.7");
}

TEST_F(ServerPassTest, WrongPasswordFailsTheConnectionChangingNothing)
{
    const std::vector<std::string> before = servedRows();
    firebird::ConnectionParams params = served.connectionParams();
    params.password += "x";
    try {
        session.connect(params);
        ADD_FAILURE() << "connected with a wrong password";
    } catch (const firebird::LoginRefused& e) {
        EXPECT_TRUE(std::string(e.what()).ends_with(server_test::kLoginFailure)) << e.what();
    }
    EXPECT_FALSE(session.connected());
    EXPECT_EQ(servedRows(), before);
}

}  // namespace
