#include <gtest/gtest.h>

#include <signal.h>

#include "CliTestFixture.h"
#include "HeldRows.h"
#include "support/DelayProxy.h"
#include "support/FirebirdServer.h"

namespace {

using Link = cli_test::CliTest;
using test_support::DelayProxy;
using test_support::FirebirdServer;
using test_support::TempDatabase;

using cli_test::tableLine;

// Two stores on the test's server: "far" behind a link that dies silently
// while its pass holds written rows (a till holds a row of its last table,
// so the moment is certain), "near" straight on the server.
class LinkTest : public Link {
protected:
    void SetUp() override
    {
        far.serveThrough(server);
        near.serveThrough(server);
        farBefore = cli_test::storedRows(far.adminSession());
        nearBefore = cli_test::storedRows(near.adminSession());
        link.start();
    }

    std::string farStore() const
    {
        return "127.0.0.1/" + std::to_string(link.port()) + ":" + far.path().string();
    }
    std::vector<std::string> apply(std::vector<std::string> arguments) const
    {
        for (const char* word : {"apply", "--yes", "--jobs", "2", "--journal-dir"}) arguments.push_back(word);
        arguments.push_back(journals.string());
        return change(arguments);
    }
    // Starts the run and returns once the far store's link has gone silent
    // in the middle of its pass.
    std::unique_ptr<cli_test::RunningProgram> startAndCutTheLink(const std::vector<std::string>& arguments)
    {
        cli_test::HoldingTill till(far.connectionParams(FirebirdServer::kTestUser), cli_test::kLastTableRow);
        auto program = start(arguments, login);
        EXPECT_TRUE(cli_test::waitUntilHeld(far.connectionParams(), cli_test::kFirstDepartmentRow));
        link.goSilent();
        till.release();  // what the server answers now never arrives
        return program;
    }
    // The far store once the server has seen its client go (the relay closes).
    std::map<cli_test::RowKey, cli_test::StoredRow> farNow()
    {
        link.stop();
        return cli_test::storedRows(far.adminSession());
    }

    FirebirdServer& server = FirebirdServer::shared();
    TempDatabase far{TempDatabase::Contents::SchemaAndDemoData};
    TempDatabase near{TempDatabase::Contents::SchemaAndDemoData};
    DelayProxy link{server.port()};
    std::map<cli_test::RowKey, cli_test::StoredRow> farBefore, nearBefore;
    const cli_test::ProgramEnvironment login = cli_test::serverLogin(server);
};

TEST_F(LinkTest, AStoreThatStopsAnsweringIsAbandonedAndTheOthersGoOn)
{
    auto program = startAndCutTheLink(
        apply({"--db", farStore(), "--db", server.connectionString(near.path()), "--stall-timeout", "2"}));
    const auto result = program->finish();

    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    EXPECT_NE(tableLine(result.out, farStore()).find("no reply for 2 s; nothing changed"), std::string::npos)
        << result.out;
    EXPECT_NE(tableLine(result.out, server.connectionString(near.path())).find("applied"), std::string::npos)
        << result.out;
    EXPECT_FALSE(cli_test::changedPrices(nearBefore, cli_test::storedRows(near.adminSession())).empty());
    EXPECT_EQ(farNow(), farBefore);
}

TEST_F(LinkTest, CtrlCAbandonsAStalledStoreAtOnce)
{
    // The stall limit is far off: only the interrupt can end the wait.
    auto program = startAndCutTheLink(apply({"--db", farStore(), "--stall-timeout", "600"}));
    program->signal(SIGINT);
    const auto result = program->finish();

    EXPECT_EQ(result.exitStatus, 130) << result.out << result.err;
    EXPECT_NE(tableLine(result.out, farStore()).find("stopped: interrupted, nothing changed"), std::string::npos)
        << result.out;
    EXPECT_EQ(farNow(), farBefore);
    for (const auto& file : cli_test::journalFiles(journals))
        EXPECT_EQ(journal::readJournal(file).info.state, journal::JournalState::RolledBack);
}

// The link is dead before the store is reached: the attach gets no answer.
TEST_F(LinkTest, TheConnectLimitEndsAnAttachThatGetsNoReply)
{
    link.goSilent();
    const auto result = run(apply({"--db", farStore(), "--db", server.connectionString(near.path()),
                                   "--connect-timeout", "1"}),
                            login);
    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    EXPECT_NE(tableLine(result.out, farStore()).find("connection failed: no reply for 1 s; nothing changed"),
              std::string::npos)
        << result.out;
    EXPECT_NE(tableLine(result.out, server.connectionString(near.path())).find("applied"), std::string::npos);

    // Alone, it writes no journal and says of none.
    const auto alone = run(apply({"--db", farStore(), "--connect-timeout", "1"}), login);
    EXPECT_EQ(alone.exitStatus, 1);
    EXPECT_EQ(alone.err.find("journals are in"), std::string::npos) << alone.err;

    // Ctrl-C does not wait for an attach that nothing else would end.
    auto waiting = start(apply({"--db", farStore(), "--connect-timeout", "600"}), login);
    ASSERT_TRUE(waiting->waitForError("connecting"));
    waiting->signal(SIGINT);
    const auto interrupted = waiting->finish();
    EXPECT_EQ(interrupted.exitStatus, 130) << interrupted.out << interrupted.err;
    EXPECT_NE(tableLine(interrupted.out, farStore()).find("stopped: interrupted while connecting, nothing changed"),
              std::string::npos)
        << interrupted.out;
    EXPECT_EQ(farNow(), farBefore);
}

}  // namespace
