/*
 * Runs apply without --yes on a terminal three times against one demo database: answered no,
 * interrupted at the question, then answered yes. After each round the stored rows and the journal
 * folder are read again, so the first two must leave both as they were. The rounds build on each
 * other: the last can expect exactly one journal only because the earlier ones left none.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include "CliTestFixture.h"

namespace {

using test_support::TempDatabase;
using Confirmation = cli_test::CliTest;

// On a terminal, apply asks once, naming the store and the change; only a
// yes changes anything.
TEST_F(Confirmation, ApplyOnATerminalAsksFirst)
{
    TempDatabase db(TempDatabase::Contents::SchemaAndDemoData);
    const auto before = cli_test::storedRows(db.adminSession());
    // The test gives up its own session before each run, since the program opens the same database
    // by its folder.
    db.disconnectAdmin();
    const std::vector<std::string> apply = change({"apply", "--db", db.folder().string(), "--journal-dir", journals.string()});

    const auto declined = cli_test::runOnTerminal(apply, "n");
    EXPECT_EQ(declined.exitStatus, 1) << declined.err;
    EXPECT_NE(declined.err.find("tax code 1 from 6% to 7%"), std::string::npos) << declined.err;
    EXPECT_NE(declined.err.find(db.folder().string()), std::string::npos) << declined.err;
    EXPECT_NE(declined.err.find("nothing was changed"), std::string::npos) << declined.err;
    EXPECT_EQ(cli_test::storedRows(db.adminSession()), before);
    // journalFiles also returns nothing for a folder that does not exist, so this holds whether or
    // not the run created it.
    EXPECT_TRUE(cli_test::journalFiles(journals).empty());
    db.disconnectAdmin();

    // Ctrl-C while the question waits: no answer, nothing changed, 130.
    const auto interrupted = cli_test::runOnTerminal(apply, "", {}, SIGINT);
    // By shell convention 128 plus the signal's number, and SIGINT is 2.
    EXPECT_EQ(interrupted.exitStatus, 130) << interrupted.err;
    EXPECT_NE(interrupted.err.find("stopped: interrupted; nothing was changed"), std::string::npos) << interrupted.err;
    EXPECT_EQ(cli_test::storedRows(db.adminSession()), before);
    EXPECT_TRUE(cli_test::journalFiles(journals).empty());
    db.disconnectAdmin();

    const auto agreed = cli_test::runOnTerminal(apply, "y");
    EXPECT_EQ(agreed.exitStatus, 0) << agreed.err;
    EXPECT_NE(agreed.err.find("\x1b["), std::string::npos) << "progress redrawn in place on a terminal";
    EXPECT_NE(cli_test::storedRows(db.adminSession()), before);
    EXPECT_EQ(cli_test::journalFiles(journals).size(), 1u);
}

}  // namespace
