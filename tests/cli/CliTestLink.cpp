#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <variant>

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
    // The state notes of the journals of that state, or kind.
    std::vector<std::string> journalNotes(std::variant<journal::JournalState, journal::JournalKind> of) const
    {
        std::vector<std::string> notes;
        for (const auto& file : cli_test::journalFiles(journals)) {
            const journal::JournalInfo info = journal::readJournal(file).info;
            if (of == decltype(of)(info.state) || of == decltype(of)(info.kind)) notes.push_back(info.stateNote);
        }
        return notes;
    }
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
    // Abandoned once its call has waited the limit: that call may have begun
    // up to the till's lock wait (1 s) before the link died, never later.
    constexpr auto kLimit = std::chrono::seconds(3);
    constexpr auto kEarliest = kLimit - std::chrono::milliseconds(1500);
    constexpr auto kLatest = kLimit + std::chrono::seconds(3);
    auto program = startAndCutTheLink(apply({"--db", farStore(), "--db", server.connectionString(near.path()),
                                             "--stall-timeout", std::to_string(kLimit.count())}));
    const auto silent = std::chrono::steady_clock::now();
    const auto result = program->finish();
    const auto took = std::chrono::steady_clock::now() - silent;

    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    EXPECT_GE(took, kEarliest);
    EXPECT_LT(took, kLatest);
    EXPECT_NE(tableLine(result.out, farStore()).find("no reply for 3 s; nothing changed"), std::string::npos)
        << result.out;
    EXPECT_NE(tableLine(result.out, server.connectionString(near.path())).find("applied"), std::string::npos)
        << result.out;
    EXPECT_FALSE(cli_test::changedPrices(nearBefore, cli_test::storedRows(near.adminSession())).empty());
    EXPECT_EQ(farNow(), farBefore);
    // Its journal says why, as the table does, not the client's words for the closed connection.
    EXPECT_EQ(journalNotes(journal::JournalState::RolledBack), std::vector<std::string>{"no reply for 3 s"});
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
    EXPECT_EQ(journalNotes(journal::JournalState::RolledBack), std::vector<std::string>{"interrupted"});
    EXPECT_TRUE(journalNotes(journal::JournalState::Committed).empty());
}

// Ctrl-C while an apply, then a revert, of a store behind a slow link waits
// for a till's row: the store's journal of each says "interrupted", as the
// terminal does, and nothing changed.
TEST_F(LinkTest, CtrlCOverASlowLinkIsWhatTheJournalRecords)
{
    link.setRoundTrip(std::chrono::milliseconds(40));
    const auto interruptOnceWritten = [&](const std::vector<std::string>& arguments) {
        cli_test::HoldingTill till(far.connectionParams(FirebirdServer::kTestUser), cli_test::kLastTableRow);
        auto program = start(arguments, login);
        EXPECT_TRUE(cli_test::waitUntilHeld(far.connectionParams(), cli_test::kFirstDepartmentRow));
        program->signal(SIGINT);
        const auto result = program->finish();
        EXPECT_EQ(result.exitStatus, 130) << result.out << result.err;
        EXPECT_NE((result.out + result.err).find("stopped: interrupted"), std::string::npos) << result.out << result.err;
    };

    interruptOnceWritten(apply({"--db", farStore()}));
    EXPECT_EQ(cli_test::storedRows(far.adminSession()), farBefore);
    EXPECT_EQ(journalNotes(journal::JournalKind::Pass), std::vector<std::string>{"interrupted"});

    ASSERT_EQ(run(apply({"--db", farStore(), "--again"}), login).exitStatus, 0);
    const auto applied = cli_test::storedRows(far.adminSession());
    std::filesystem::path pass;
    for (const auto& file : cli_test::journalFiles(journals))
        if (journal::readJournal(file).info.state == journal::JournalState::Committed) pass = file;
    ASSERT_FALSE(pass.empty());
    interruptOnceWritten({"revert", pass.string(), "--yes"});
    EXPECT_EQ(cli_test::storedRows(far.adminSession()), applied);
    EXPECT_EQ(journalNotes(journal::JournalKind::Revert), std::vector<std::string>{"interrupted"});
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

// Links that die at moments of the connecting, told by the bytes carried:
// during the login's exchanges, the wire encryption's start, the encrypted
// attach, and the statements before the pass. Each such store fails alone
// once the connect limit has passed, not much later; the others are applied
// and the program ends by itself.
TEST_F(LinkTest, TheConnectLimitBoundsEveryMomentOfConnecting)
{
    using Direction = DelayProxy::Direction;
    struct Moment {
        Direction direction;
        std::size_t bytes;
    };
    const Moment moments[] = {
        {Direction::ToClient, 180},   // within the server's login answer
        {Direction::ToServer, 540},   // within the client's proof
        {Direction::ToServer, 600},   // within the start of the wire encryption
        {Direction::ToClient, 460},   // within the attach's answer
        {Direction::ToClient, 520},   // the statements before the pass
    };
    constexpr int kLimitSeconds = 2;
    constexpr auto kMargin = std::chrono::seconds(4);
    std::vector<std::unique_ptr<TempDatabase>> stores;
    std::vector<std::unique_ptr<DelayProxy>> links;
    std::vector<std::string> arguments;
    for (const Moment& moment : moments) {
        stores.push_back(std::make_unique<TempDatabase>(TempDatabase::Contents::SchemaAndDemoData));
        stores.back()->serveThrough(server);
        links.push_back(std::make_unique<DelayProxy>(server.port()));
        links.back()->goSilentAfter(moment.direction, moment.bytes);
        links.back()->start();
        arguments.insert(arguments.end(), {"--db", "127.0.0.1/" + std::to_string(links.back()->port()) + ":" +
                                                       stores.back()->path().string()});
    }
    arguments.insert(arguments.end(), {"--db", server.connectionString(near.path()), "--connect-timeout",
                                       std::to_string(kLimitSeconds), "--stall-timeout", "30"});
    const std::vector<std::string> all = {"apply", "--yes", "--jobs", "8", "--journal-dir", journals.string()};
    std::vector<std::string> line = arguments;
    line.insert(line.end(), all.begin(), all.end());
    const auto started = std::chrono::steady_clock::now();
    const auto result = run(change(line), login);
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    EXPECT_GE(took, std::chrono::seconds(kLimitSeconds));
    EXPECT_LT(took, std::chrono::seconds(kLimitSeconds) + kMargin) << result.out;
    for (std::size_t i = 0; i < links.size(); ++i) {
        const std::string store = arguments[2 * i + 1];
        EXPECT_NE(tableLine(result.out, store).find("no reply for " + std::to_string(kLimitSeconds) +
                                                    " s; nothing changed"),
                  std::string::npos)
            << "silent " << (moments[i].direction == Direction::ToServer ? "to the server" : "to the client")
            << " after " << moments[i].bytes << " bytes:\n"
            << result.out;
    }
    EXPECT_NE(tableLine(result.out, server.connectionString(near.path())).find("applied"), std::string::npos)
        << result.out;
}

// Stores the server answers with an error, and a host whose name does not
// resolve: each says why at once, in the server's (or the system's) words,
// with a hint that fits, long before the connect limit.
TEST_F(LinkTest, AStoreThatCannotBeOpenedSaysWhyAtOnce)
{
    constexpr int kLimitSeconds = 15;
    constexpr auto kWithin = std::chrono::seconds(5);
    cli_test::writeBytes(home / "NOT_A_DATABASE.GDB", std::string(64 * 1024, 'x'));
    const struct {
        std::string store;
        std::string says;
    } cases[] = {
        {server.connectionString(home / "NO_SUCH.GDB"), "No such file or directory"},
        {server.connectionString(home / "NOT_A_DATABASE.GDB"), "not a valid database"},
        {"no-such-store.invalid:/srv/VURADEZ.GDB",
         "the name no-such-store.invalid could not be looked up: check its spelling, and that this machine's name "
         "service (DNS, the hosts file) knows it"},
    };
    std::vector<std::string> arguments = {"--connect-timeout", std::to_string(kLimitSeconds)};
    for (const auto& c : cases) arguments.insert(arguments.end(), {"--db", c.store});
    const auto started = std::chrono::steady_clock::now();
    const auto result = run(apply(arguments), login);
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    EXPECT_LT(took, kWithin) << result.out;
    for (const auto& c : cases) {
        const std::string line = tableLine(result.out, c.store);
        EXPECT_NE(line.find("connection failed: "), std::string::npos) << result.out;
        EXPECT_NE(line.find(c.says), std::string::npos) << result.out;
        EXPECT_EQ(line.find("firewall"), std::string::npos) << result.out;
    }
}

}  // namespace
