/*
 * Runs the program against several stores in one go and checks that the trouble of one store stays
 * its own. Stores are temporary databases, opened either by their folder or through a shared
 * Firebird server that checks logins. The tests take the rows before a run, compute or keep the
 * rows they expect, run the program and then compare the stored rows, the outcome table, the exit
 * status and the journals. The rest covers which login is used and what is reported when a row is
 * held by another connection.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "CliTestFixture.h"
#include "support/FirebirdServer.h"

namespace {

using Stores = cli_test::CliTest;
using test_support::FirebirdServer;
using test_support::TempDatabase;

// A port on 127.0.0.1 where nothing listens (taken, then let go).
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed, so the port is 0 and bind lets the system pick a free one; getsockname below then
    // tells which it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The conditions are evaluated in order, so bind is not called on a failed socket, nor
    // getsockname after a failed bind. `size` is passed in as the room available and comes back as
    // the length used.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("no free port on 127.0.0.1");
    ::close(fd);
    // The port is stored in network byte order and has to be converted before it can be printed in
    // a connection string.
    return ntohs(address.sin_port);
}

using cli_test::tableLine;

// Four stores at once, one of them through a Firebird server and one that
// cannot be reached: the three get exactly what the window's pass stores, the
// fourth is reported and the others never wait for it or undo anything.
// Run again, the change is not applied twice.
TEST_F(Stores, FourAtOnceOneUnreachable)
{
    FirebirdServer& server = FirebirdServer::shared();
    TempDatabase first(TempDatabase::Contents::SchemaAndDemoData);
    TempDatabase second(TempDatabase::Contents::SchemaAndDemoData);
    TempDatabase served(TempDatabase::Contents::SchemaAndDemoData);
    // This store is reached by a connection string and a login, the other two by their folders, so
    // one run covers both ways.
    served.serveThrough(server);
    const std::string password = server.password(FirebirdServer::kProgramUser);

    // The window's pass: tax code 3 at character 13 (XJ series), 6 % -> 7 %.
    const auto before = cli_test::storedRows(first.adminSession());
    const auto expected = cli_test::demoRowsAfterThePass({{6, 7, "3", true}});
    // If the pass changed nothing in the demo data, comparing with the expected rows would prove
    // nothing.
    ASSERT_FALSE(cli_test::changedPrices(before, expected).empty());

    // The settings file gives the change and the login; --new overrides its NEWRATE.
    const auto settings = home / "Update.ini";
    // Two entries are there to be overruled: NEWRATE=9 would give other prices than the 7 % ones
    // expected below, and DB_PATH names a folder that does not exist, while the stores come from
    // --db.
    cli_test::writeSettings(settings, {"DB_PATH=/nonexistent", "OLDRATE=6", "NEWRATE=9", "TAXCODE=2", "XJCHECK=1",
                                       "DB_USER=BVTTOY", "DB_PASSWORD=" + password});
    const std::string servedStore = server.connectionString(served.path());
    const std::string unreachable = "127.0.0.1/" + std::to_string(closedPort()) + ":/srv/store4/VURADEZ.GDB";
    const std::vector<std::string> stores = {first.folder().string(), second.folder().string(), servedStore};
    // Both runs use the same arguments and the same journal folder and differ in the stores alone,
    // so the second can find what the first recorded. The sessions of the two stores opened by
    // folder are closed before the program starts.
    auto applyTo = [&](const std::vector<std::string>& named) {
        std::vector<std::string> arguments = {"apply", "--settings", settings.string(), "--new", "7", "--jobs", "4",
                                              "--yes", "--journal-dir", journals.string()};
        for (const std::string& store : named) arguments.insert(arguments.end(), {"--db", store});
        first.disconnectAdmin();
        second.disconnectAdmin();
        return run(arguments);
    };

    std::vector<std::string> all = stores;
    // Placed second, so that stores named before and after the failing one are both covered. With
    // --jobs 4 there is a job for each of the four.
    all.insert(all.begin() + 1, unreachable);
    const auto result = applyTo(all);
    // One failed store makes the whole run end with 1, although the other three were applied.
    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    for (const std::string& store : stores) EXPECT_NE(tableLine(result.out, store).find("applied"), std::string::npos) << result.out;
    // Where it tried and what to check, not the client's words alone.
    const std::string port = unreachable.substr(10, unreachable.find(':') - 10);
    EXPECT_NE(tableLine(result.out, unreachable)
                  .find("connection failed: Unable to complete network request to host \"127.0.0.1\" port " + port +
                        ": Connection refused; check that the Firebird server of 127.0.0.1 is running, that it "
                        "listens on port " + port + ", and that no firewall between here and there blocks that port"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(cli_test::storedRows(first.adminSession()), expected);
    EXPECT_EQ(cli_test::storedRows(second.adminSession()), expected);
    EXPECT_EQ(cli_test::storedRows(served.adminSession()), expected);
    const auto journalFiles = cli_test::journalFiles(journals);
    // Three journals for four stores: where no connection was made there is no pass to record.
    ASSERT_EQ(journalFiles.size(), 3u);
    for (const auto& file : journalFiles) {
        // The journal tells who made the change but must not hold the password that was used for
        // it.
        EXPECT_EQ(cli_test::readBytes(file).find(password), std::string::npos) << "the password is in " << file;
        EXPECT_EQ(journal::readJournal(file).info.user, "BVTTOY");
    }

    // The unreachable store is left out this time, so the status tells about skipped stores alone:
    // 4 and not 1.
    const auto again = applyTo(stores);
    EXPECT_EQ(again.exitStatus, 4) << again.out << again.err;
    for (const std::string& store : stores)
        EXPECT_NE(tableLine(again.out, store).find("skipped: already applied on"), std::string::npos) << again.out;
    EXPECT_EQ(cli_test::storedRows(first.adminSession()), expected);
    EXPECT_EQ(cli_test::storedRows(served.adminSession()), expected);
    // A skipped store starts no journal, so the count stays at three.
    EXPECT_EQ(cli_test::journalFiles(journals).size(), 3u);
}

// Whom the program connects as, tried against a server that checks passwords.
TEST_F(Stores, LoginFromTheSettingsFileElseTheEnvironmentElseTheDefault)
{
    FirebirdServer& server = FirebirdServer::shared();
    TempDatabase served(TempDatabase::Contents::SchemaAndDemoData);
    served.serveThrough(server);
    const std::string password = server.password(FirebirdServer::kProgramUser);
    const auto rightFile = home / "Right.ini";
    const auto wrongFile = home / "Wrong.ini";
    cli_test::writeSettings(rightFile, {"DB_USER=BVTTOY", "DB_PASSWORD=" + password});
    // The wrong password contains the right one, so the search at the end of the loop would also
    // notice this one being printed.
    cli_test::writeSettings(wrongFile, {"DB_USER=BVTTOY", "DB_PASSWORD=wrong" + password});
    const std::map<std::string, std::optional<std::string>> rightEnvironment = {{"ISC_USER", "BVTTOY"},
                                                                               {"ISC_PASSWORD", password}};
    const std::map<std::string, std::optional<std::string>> wrongEnvironment = {{"ISC_USER", "BVTTOY"},
                                                                               {"ISC_PASSWORD", "wrong"}};
    struct Case {
        const char* name;
        std::optional<std::filesystem::path> settings;
        std::map<std::string, std::optional<std::string>> environment;
        int exitStatus;
    };
    // In the first two cases the settings file and the environment disagree, so the result shows
    // which was used: a right file wins over a wrong environment, and a wrong file fails although
    // the environment would have worked. The last two take the sources away one after the other.
    const Case cases[] = {
        {"settings file, though the environment is wrong", rightFile, wrongEnvironment, 0},
        {"settings file first, though the environment is right", wrongFile, rightEnvironment, 1},
        {"environment without a settings file", std::nullopt, rightEnvironment, 0},
        {"default user with an empty password", std::nullopt, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A preview logs in but stores nothing, so all cases can use the same database.
        std::vector<std::string> arguments = change({"preview", "--db", server.connectionString(served.path())});
        if (c.settings) arguments.insert(arguments.end(), {"--settings", c.settings->string()});
        const auto result = run(arguments, {c.environment, {}});
        EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
        if (c.exitStatus != 0) {
            EXPECT_NE(result.out.find("connection failed: The Firebird server holding"), std::string::npos) << result.out;
            // The user is named in the message in each failing case. In the last case nothing
            // supplies a name, so BVTTOY there is the program's default.
            EXPECT_NE(result.out.find("refused the login of user BVTTOY: Your user name and password are not defined"),
                      std::string::npos)
                << result.out;
        }
        EXPECT_EQ((result.out + result.err).find(password), std::string::npos) << "the password was shown";
    }
}

// A till holds a row the pass must change: that store waits out its lock
// time, fails and keeps every price; the other store is applied all the same,
// and the failed store's journal says why nothing changed there.
TEST_F(Stores, ARowHeldByATillFailsOnlyItsStore)
{
    FirebirdServer& server = FirebirdServer::shared();
    TempDatabase held(TempDatabase::Contents::SchemaAndDemoData);
    TempDatabase free(TempDatabase::Contents::SchemaAndDemoData);
    // Goes through the server, where the till's session and the program are two connections to the
    // same database.
    held.serveThrough(server);
    const auto heldBefore = cli_test::storedRows(held.adminSession());
    const auto freeBefore = cli_test::storedRows(free.adminSession());
    free.disconnectAdmin();

    firebird::DatabaseSession till;
    till.connect(held.connectionParams());
    till.startTransaction({false, 1});
    // The update is left uncommitted, so the till holds this row while the program runs. It
    // touches the name and not the price, yet the whole row is held.
    firebird::Query(till).runStatement("UPDATE MAS_PLU SET M_NAME = 'ON SALE' WHERE M_MENUCODE = '01' AND M_CODE = '1005'");

    const std::string heldStore = server.connectionString(held.path());
    const auto result = run(change({"apply", "--db", heldStore, "--db", free.folder().string(), "--jobs", "2", "--yes",
                                    "--journal-dir", journals.string()}),
                            cli_test::serverLogin(server));
    // Rolled back after the run, so that the row stayed held throughout, and before the rows are
    // compared, so that the till's own change is gone by then.
    till.rollback();
    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    EXPECT_NE(tableLine(result.out, heldStore)
                  .find("update failed, nothing changed: MAS_PLU, menu code 01, code 1005: another connection (a till "
                        "or another program) holds this item"),
              std::string::npos)
        << result.out;
    // The engine's own word is kept beside the plain explanation.
    EXPECT_NE(tableLine(result.out, heldStore).find("deadlock"), std::string::npos) << result.out;
    EXPECT_NE(tableLine(result.out, free.folder().string()).find("applied"), std::string::npos) << result.out;
    EXPECT_EQ(cli_test::storedRows(held.adminSession()), heldBefore);
    // For the other store it is enough that prices changed; which ones they should be is checked
    // by other tests.
    EXPECT_FALSE(cli_test::changedPrices(freeBefore, cli_test::storedRows(free.adminSession())).empty());

    std::size_t rolledBack = 0;
    for (const auto& file : cli_test::journalFiles(journals)) {
        const journal::Journal journal = journal::readJournal(file);
        // The journal of the store that was applied is passed over here. The count afterwards
        // makes sure that one rolled-back journal was really met, as the loop alone would also
        // pass with none.
        if (journal.info.state != journal::JournalState::RolledBack) continue;
        ++rolledBack;
        EXPECT_NE(journal.info.stateNote.find("deadlock"), std::string::npos) << journal.info.stateNote;
    }
    EXPECT_EQ(rolledBack, 1u);
}

}  // namespace
