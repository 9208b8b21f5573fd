/*
 * Runs the program against a demo store and checks what it asks or warns of before it changes
 * prices. The first test gives one apply command three endings on one database: refused,
 * interrupted, agreed. Their order matters, since the first two must leave rows and journal folder
 * untouched for the third to be judged against the same starting state. The second test previews
 * several rate pairs, which write nothing, and then applies the most extreme one.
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
    // This one reading serves as the baseline for all three runs below, so it has to be taken
    // before the first.
    const auto before = cli_test::storedRows(db.adminSession());
    db.disconnectAdmin();
    const std::vector<std::string> apply = change({"apply", "--db", db.folder().string(), "--journal-dir", journals.string()});

    const auto declined = cli_test::runOnTerminal(apply, "n");
    EXPECT_EQ(declined.exitStatus, 1) << declined.err;
    EXPECT_NE(declined.err.find("tax code 1 from 6% to 7%"), std::string::npos) << declined.err;
    EXPECT_NE(declined.err.find(db.folder().string()), std::string::npos) << declined.err;
    EXPECT_NE(declined.err.find("nothing was changed"), std::string::npos) << declined.err;
    // Reading the rows uses the admin session again, which is why it is disconnected once more
    // before the next run.
    EXPECT_EQ(cli_test::storedRows(db.adminSession()), before);
    EXPECT_TRUE(cli_test::journalFiles(journals).empty());
    db.disconnectAdmin();

    // Ctrl-C while the question waits: no answer, nothing changed, 130.
    const auto interrupted = cli_test::runOnTerminal(apply, "", {}, SIGINT);
    EXPECT_EQ(interrupted.exitStatus, 130) << interrupted.err;
    EXPECT_NE(interrupted.err.find("stopped: interrupted; nothing was changed"), std::string::npos) << interrupted.err;
    EXPECT_EQ(cli_test::storedRows(db.adminSession()), before);
    EXPECT_TRUE(cli_test::journalFiles(journals).empty());
    db.disconnectAdmin();

    const auto agreed = cli_test::runOnTerminal(apply, "y");
    EXPECT_EQ(agreed.exitStatus, 0) << agreed.err;
    EXPECT_NE(agreed.err.find("\x1b["), std::string::npos) << "progress redrawn in place on a terminal";
    EXPECT_NE(cli_test::storedRows(db.adminSession()), before);
    // Exactly one journal: the refused and the interrupted run left none, so this one belongs to
    // the agreed run.
    EXPECT_EQ(cli_test::journalFiles(journals).size(), 1u);
}

// An unlikely change (equal rates, a step of more than 5 points) is said in
// plain words on stderr: by preview, in apply's question, and by apply --yes.
TEST_F(Confirmation, AnUnlikelyChangeIsWarnedOf)
{
    TempDatabase db(TempDatabase::Contents::SchemaAndDemoData);
    db.disconnectAdmin();
    const std::string equal = "update-selling-price: The old and the new rate are both 6%: the prices are still "
                              "recomputed, and every price that is not on the 0.05 step will change.\n";
    // Unlike the text above, this has no program prefix and no line end, because it is also looked
    // for inside the question, where the line ends differ.
    const std::string large = "The new rate differs from the old one by 64 points (6% -> 70%): check that it is "
                              "the rate meant.";
    struct Case {
        std::string newRate;
        std::string warning;  // empty: none
    };
    // From 6, a new rate of 11 is a step of exactly 5 points and still passes unwarned; 70 is a
    // step of 64.
    const Case cases[] = {{"7", ""}, {"11", ""}, {"6", equal}, {"70", large}};
    for (const Case& c : cases) {
        const auto preview = run({"preview", "--db", db.folder().string(), "--journal-dir", journals.string(), "--old",
                                  "6", "--new", c.newRate, "--tax-code", "1"});
        EXPECT_EQ(preview.exitStatus, 0) << preview.err;
        // The unwarned cases reject the bare word "rate", so any new stderr text of preview
        // containing it, even within a longer word, fails here.
        if (c.warning.empty())
            EXPECT_EQ(preview.err.find("rate"), std::string::npos) << c.newRate << ": " << preview.err;
        else
            EXPECT_NE(preview.err.find(c.warning), std::string::npos) << c.newRate << ": " << preview.err;
    }
    const std::vector<std::string> apply = {"apply", "--db", db.folder().string(), "--journal-dir", journals.string(),
                                            "--old", "6", "--new", "70", "--tax-code", "1"};
    const auto declined = cli_test::runOnTerminal(apply, "n");
    EXPECT_EQ(declined.exitStatus, 1) << declined.err;
    const std::size_t warned = declined.err.find(large);  // a terminal ends its lines in CR LF
    // Checked before the order, because npos is the largest position and would satisfy the next
    // comparison.
    EXPECT_NE(warned, std::string::npos) << declined.err;
    EXPECT_LT(declined.err.find("Journals go to"), warned) << declined.err;
    EXPECT_LT(warned, declined.err.find("Proceed? [y/N]")) << declined.err;

    std::vector<std::string> agreed = apply;
    agreed.push_back("--yes");
    const auto applied = run(agreed);
    EXPECT_EQ(applied.exitStatus, 0) << applied.err;
    // With the prefix and a plain line end, the warning must stand as a line of its own here, not
    // as part of a question.
    EXPECT_NE(applied.err.find("update-selling-price: " + large + "\n"), std::string::npos) << applied.err;
}

}  // namespace
