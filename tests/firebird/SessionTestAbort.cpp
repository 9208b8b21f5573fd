#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <utility>
#include <vector>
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

// Moments of the login (Srp's exchanges, the wire encryption's start, the
// encrypted attach), told by the bytes the link carried before it died.
struct LoginMoment {
    DelayProxy::Direction direction;
    std::size_t bytes;
};
constexpr LoginMoment kLoginMoments[] = {
    {DelayProxy::Direction::ToServer, 250},  // within the client's first message
    {DelayProxy::Direction::ToClient, 0},    // the server's first answer lost
    {DelayProxy::Direction::ToClient, 180},  // within the server's login answer
    {DelayProxy::Direction::ToServer, 540},  // within the client's proof
    {DelayProxy::Direction::ToClient, 380},  // within the answer to the proof
    {DelayProxy::Direction::ToServer, 600},  // within the start of the wire encryption
    {DelayProxy::Direction::ToClient, 430},  // within its answer
    {DelayProxy::Direction::ToServer, 700},  // within the encrypted attach
    {DelayProxy::Direction::ToClient, 460},  // within the attach's answer
};

std::string described(const LoginMoment& moment)
{
    return std::string(moment.direction == DelayProxy::Direction::ToServer ? "to the server" : "to the client") +
           " after " + std::to_string(moment.bytes) + " bytes";
}

// Every moment at once, each through a link of its own: the attach ends
// after its limit, not much later, and never sooner.
TEST_F(SilentLinkTest, TheConnectTimeoutBoundsEveryMomentOfTheLogin)
{
    constexpr int kLimitSeconds = 2;
    constexpr auto kMargin = 3s;
    struct Attempt {
        std::unique_ptr<DelayProxy> link;
        std::future<std::pair<std::string, std::chrono::steady_clock::duration>> outcome;
    };
    std::vector<Attempt> attempts;
    for (const LoginMoment& moment : kLoginMoments) {
        Attempt& attempt = attempts.emplace_back();
        attempt.link = std::make_unique<DelayProxy>(server.port());
        attempt.link->goSilentAfter(moment.direction, moment.bytes);
        attempt.link->start();
        firebird::ConnectionParams through = params;
        through.serverName = "127.0.0.1/" + std::to_string(attempt.link->port()) + ":" + db.path().string();
        through.connectTimeoutSeconds = kLimitSeconds;
        attempt.outcome = std::async(std::launch::async, [through] {
            const auto start = std::chrono::steady_clock::now();
            DatabaseSession attaching;
            try {
                attaching.connect(through);
                return std::make_pair(std::string("connected"), std::chrono::steady_clock::now() - start);
            } catch (const DatabaseError& e) {
                return std::make_pair(std::string(e.what()), std::chrono::steady_clock::now() - start);
            }
        });
    }
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        SCOPED_TRACE(described(kLoginMoments[i]));
        ASSERT_EQ(attempts[i].outcome.wait_for(kPatience), std::future_status::ready);
        const auto [text, took] = attempts[i].outcome.get();
        EXPECT_NE(text, "connected");
        EXPECT_GE(took, std::chrono::seconds(kLimitSeconds));
        EXPECT_LT(took, std::chrono::seconds(kLimitSeconds) + kMargin);
    }
}

// With no limit, only an abort ends a login that gets no answer: at once.
TEST_F(SilentLinkTest, AnAbortEndsALoginUnderWay)
{
    link.goSilentAfter(DelayProxy::Direction::ToClient, 180);
    auto attach = std::async(std::launch::async, [&] {
        try {
            session.connect(params);
            return std::string("connected");
        } catch (const DatabaseError& e) {
            return std::string(e.what());
        }
    });
    std::this_thread::sleep_for(kSurelyStuck);
    ASSERT_EQ(attach.wait_for(0s), std::future_status::timeout) << "the login came back through a silent link";
    const auto aborted = std::chrono::steady_clock::now();
    EXPECT_TRUE(session.abortConnection());
    ASSERT_EQ(attach.wait_for(kPatience), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - aborted, 1s);
    EXPECT_NE(attach.get(), "connected");
    EXPECT_FALSE(session.connected());
    session.connect(server.connectionParams(db.path()));  // the session is usable again
    EXPECT_TRUE(session.connected());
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
