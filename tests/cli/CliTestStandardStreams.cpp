#include <gtest/gtest.h>

#include <set>

#include <signal.h>

#include <chrono>
#include <thread>

#include "CliTestFixture.h"

namespace {

namespace fs = std::filesystem;
using StandardStreams = cli_test::CliTest;
using test_support::TempDatabase;

// Every file under `folder` that holds `text`.
std::vector<fs::path> filesHolding(const fs::path& folder, const std::string& text)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && cli_test::readBytes(entry.path()).find(text) != std::string::npos)
            found.push_back(entry.path());
    return found;
}

// Standard input closed (a daemon's), empty or with an empty first line: no
// password, refused at once and said which, not read from a descriptor of
// the program's own.
TEST_F(StandardStreams, NoPasswordOnStandardInputSaysWhy)
{
    const struct {
        std::set<int> closed;
        std::string input;
        std::string says;
    } cases[] = {
        {{0}, "", "standard input gave no password: it is closed or empty"},
        {{}, "", "standard input gave no password: it is closed or empty"},
        {{}, "\nsecret\n", "standard input gave no password: its first line is empty"},
    };
    for (const auto& c : cases) {
        cli_test::ProgramEnvironment environment;
        environment.closedStreams = c.closed;
        environment.input = c.input;
        const auto result =
            run(change({"preview", "--db", "127.0.0.1/9:/srv/VURADEZ.GDB", "--fetch-password", "-"}), environment);
        EXPECT_EQ(result.exitStatus, 2) << result.err;
        EXPECT_NE(result.err.find("--fetch-password: " + c.says), std::string::npos) << result.err;
    }
}

// Standard input that never ends (or never ends its line) is read no
// further than a password could be long: refused, not read for ever.
TEST_F(StandardStreams, AnEndlessInputIsNoPassword)
{
    cli_test::ProgramEnvironment environment;
    environment.inputFrom = "/dev/zero";
    const auto result =
        run(change({"preview", "--db", "127.0.0.1/9:/srv/VURADEZ.GDB", "--fetch-password", "-"}), environment);
    EXPECT_EQ(result.exitStatus, 2) << result.err;
    EXPECT_NE(result.err.find("the password file on standard input is far too long"), std::string::npos) << result.err;
}

// Waiting for a password on a pipe whose writer says nothing, SIGTERM ends
// the program as an interrupt, with nothing connected.
TEST_F(StandardStreams, TerminatedWhileAPasswordIsAwaited)
{
    cli_test::ProgramEnvironment environment;
    environment.inputStaysOpen = true;
    auto program = start(change({"preview", "--db", "127.0.0.1/9:/srv/VURADEZ.GDB", "--fetch-password", "-"}),
                         environment);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    program->signal(SIGTERM);
    const auto result = program->finish();
    EXPECT_EQ(result.exitStatus, 130) << result.err;
    EXPECT_EQ(result.err, "update-selling-price: stopped: interrupted; nothing was changed\n");
}

// Started with all three closed (as a daemon may start it), apply changes
// the prices and writes its journal, and what it says goes nowhere: not into
// a file it opened under their numbers (the engine's own files among them).
TEST_F(StandardStreams, ClosedStreamsTakeNoFileItOpens)
{
    TempDatabase db(TempDatabase::Contents::SchemaAndDemoData);
    const auto before = cli_test::storedRows(db.adminSession());
    const auto expected = cli_test::demoRowsAfterThePass({{6, 7, "1", false}});
    db.disconnectAdmin();
    const fs::path engineFiles = home / "engine";
    fs::create_directories(engineFiles);
    cli_test::ProgramEnvironment environment;
    environment.variables["FIREBIRD_LOCK"] = engineFiles.string();
    environment.closedStreams = {0, 1, 2};

    const auto result =
        run(change({"apply", "--db", db.folder().string(), "--yes", "--journal-dir", journals.string()}), environment);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(cli_test::storedRows(db.adminSession()), expected);
    const auto journalFiles = cli_test::journalFiles(journals);
    ASSERT_EQ(journalFiles.size(), 1u);
    EXPECT_EQ(cli_test::journalPriceRows(journalFiles.front()), cli_test::changedPrices(before, expected));
    // The progress lines and the table of the run.
    for (const fs::path& folder : {engineFiles, journals, db.folder()})
        for (const std::string& said : {std::string("checking the journals"), std::string("CHANGED")})
            EXPECT_EQ(filesHolding(folder, said), std::vector<fs::path>{}) << said;
}

}  // namespace
