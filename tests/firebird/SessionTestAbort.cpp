#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "firebird/CallWatch.h"
#include "firebird/DatabaseSession.h"
#include "firebird/Query.h"
#include "support/DelayProxy.h"
#include "support/FirebirdServer.h"
#include "support/TempDatabase.h"

namespace {

using namespace std::chrono_literals;
using firebird::CallWatch;
using firebird::DatabaseError;
using firebird::DatabaseSession;
using firebird::Query;
using test_support::DelayProxy;
using test_support::FirebirdServer;
using test_support::TempDatabase;

constexpr const char* kPriceOf1001 = "SELECT M_Price FROM MAS_PLU WHERE M_MENUCODE = '01' AND M_CODE = '1001'";
constexpr const char* kChange1001 = "UPDATE MAS_PLU SET M_Price = 1 WHERE M_MENUCODE = '01' AND M_CODE = '1001'";
// Long enough that a call still waiting after it waits on the silence, not on a round trip.
constexpr auto kSurelyStuck = 300ms;
// A call the abort failed to end: the test fails instead of hanging.
constexpr auto kPatience = 30s;

// A store behind a link that dies silently while the session's thread waits
// for it: nothing but an abort from another thread can end that wait.
class SilentLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.serveThrough(server);
        priceBefore = price();
        link.start();
        params = server.connectionParams(db.path());
        params.serverName = "127.0.0.1/" + std::to_string(link.port()) + ":" + db.path().string();
    }

    std::string price() { return db.scalar(kPriceOf1001); }

    // Runs `call` on a thread of its own and returns once that thread has
    // been waiting in one call for kSurelyStuck.
    std::future<std::string> stuck(std::function<void()> call)
    {
        std::promise<const CallWatch*> watch;
        auto watched = watch.get_future();
        auto result = std::async(std::launch::async, [&watch, call] {
            watch.set_value(&CallWatch::ofThisThread());
            try {
                call();
                return std::string("returned");
            } catch (const DatabaseError& e) {
                return std::string(e.what());
            }
        });
        const CallWatch* thread = watched.get();
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (thread->waiting() < kSurelyStuck && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        return result;
    }

    FirebirdServer& server = FirebirdServer::shared();
    TempDatabase db{TempDatabase::Contents::SchemaAndDemoData};
    DelayProxy link{server.port()};
    firebird::ConnectionParams params;
    std::string priceBefore;
    DatabaseSession session;
};

TEST_F(SilentLinkTest, AnAbortEndsTheWaitAndTheServerKeepsNothing)
{
    session.connect(params);
    session.startTransaction();
    Query query(session);
    query.runStatement(kChange1001);
    link.goSilent();
    auto select = stuck([&] { query.openSelect(kPriceOf1001); });

    EXPECT_TRUE(session.abortConnection());
    ASSERT_EQ(select.wait_for(kPatience), std::future_status::ready) << "the abort did not end the call";
    EXPECT_NE(select.get().find("Error reading data from the connection"), std::string::npos);
    EXPECT_TRUE(session.aborted());
    EXPECT_THROW(query.runStatement(kChange1001), DatabaseError);
    session.disconnect();
    EXPECT_FALSE(session.connected());
    EXPECT_FALSE(session.abortConnection()) << "nothing left to abort";

    link.stop();  // the server learns that the client is gone and rolls back
    EXPECT_EQ(price(), priceBefore);
    session.connect(server.connectionParams(db.path()));
    EXPECT_FALSE(session.aborted());
    query.openSelect(kPriceOf1001);
    EXPECT_EQ(query.columnAsString(0), priceBefore);
}

// A commit sent into the silence may or may not have reached the server: a
// plain abort leaves it alone, and only an explicit one ends it.
TEST_F(SilentLinkTest, ACommitUnderWayIsAbortedOnlyWhenAskedTo)
{
    session.connect(params);
    session.startTransaction();
    Query(session).runStatement(kChange1001);
    link.goSilent();
    auto commit = stuck([&] { session.commit(); });

    EXPECT_TRUE(session.commitUnderWay());
    EXPECT_FALSE(session.abortConnection());
    EXPECT_EQ(commit.wait_for(kSurelyStuck), std::future_status::timeout) << "the commit came back through a silent link";
    EXPECT_TRUE(session.abortConnection(true));
    ASSERT_EQ(commit.wait_for(kPatience), std::future_status::ready);
    EXPECT_NE(commit.get(), "returned");
    EXPECT_FALSE(session.commitUnderWay());
    session.rollback();
    session.disconnect();

    link.stop();
    EXPECT_EQ(price(), priceBefore) << "the commit never left the relay";
}

TEST_F(SilentLinkTest, TheConnectTimeoutBoundsAnAttachThatGetsNoReply)
{
    link.goSilent();
    params.connectTimeoutSeconds = 1;
    auto attach = std::async(std::launch::async, [&] {
        try {
            session.connect(params);
            return std::string("connected");
        } catch (const DatabaseError& e) {
            return std::string(e.what());
        }
    });
    ASSERT_EQ(attach.wait_for(kPatience), std::future_status::ready) << "the attach waited past its time-out";
    EXPECT_NE(attach.get(), "connected");
    EXPECT_FALSE(session.connected());
    EXPECT_EQ(link.accepted(), 1);
}

// In process there is no link, but a stop aborts the same way: the next call
// fails and the transaction never commits.
TEST(SessionAbort, InProcessTheNextCallFailsAndNothingIsKept)
{
    TempDatabase db(TempDatabase::Contents::SchemaAndDemoData);
    const std::string before = db.scalar(kPriceOf1001);
    db.disconnectAdmin();
    DatabaseSession session;
    EXPECT_FALSE(session.abortConnection()) << "not connected";
    session.connect(db.connectionParams());
    session.startTransaction();
    Query query(session);
    query.runStatement(kChange1001);

    EXPECT_TRUE(session.abortConnection());
    EXPECT_THROW(session.commit(), DatabaseError);
    EXPECT_THROW(query.openSelect(kPriceOf1001), DatabaseError);
    session.disconnect();
    EXPECT_EQ(db.scalar(kPriceOf1001), before);
}

}  // namespace
