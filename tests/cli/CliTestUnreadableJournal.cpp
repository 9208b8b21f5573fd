// A journal of the folder that cannot be read may be the journal of this very
// change: preview and apply leave the store alone and name the file, until it
// is moved or mended, or --again is given. A file not named as journals are
// (notes.csv) is no journal and stops nothing.
#include <gtest/gtest.h>

#include "CliTestFixture.h"

namespace {

using UnreadableJournal = cli_test::CliTest;
using test_support::TempDatabase;

TEST_F(UnreadableJournal, StopsTheChangeUntilMovedOrAppliedAgain)
{
    TempDatabase db(TempDatabase::Contents::SchemaAndDemoData);
    const auto original = cli_test::storedRows(db.adminSession());
    db.disconnectAdmin();
    const std::string store = db.folder().string();
    std::filesystem::create_directories(journals);
    cli_test::writeBytes(journals / "notes.csv", "not a journal\r\n");
    const auto apply = [&](std::vector<std::string> more = {}) {
        std::vector<std::string> arguments = {"apply", "--db", store, "--yes", "--journal-dir", journals.string()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return run(change(arguments));
    };

    const std::string header = "table,menu_code,code,price_before,price_after\r\n";
    const std::string trailer = "#journal,update-selling-price,2\r\n#kind,pass\r\n#database," + store + "\r\n";
    struct Case {
        const char* file;
        std::string bytes;
        const char* why;
    };
    const Case cases[] = {
        {"pass-20261214-210311-042-4242.csv", "saved over by something else\r\n", "is not a price journal"},
        {"revert-20261214-210311-042-4242.csv", "", "is not a price journal"},
        // Rows after the trailer: its end is not as a pass writes it, and a row is cut short.
        {"pass-20261214-210311-042-4243.csv", header + trailer + "MAS_PLU,01\r\n", "a damaged record of 2 fields"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        cli_test::writeBytes(journals / c.file, c.bytes);
        const std::string refusal = "cannot tell whether this change was made: " + std::string(c.file) +
                                    " cannot be read (" + (journals / c.file).string();

        const auto preview = run(change({"preview", "--db", store, "--journal-dir", journals.string()}));
        EXPECT_EQ(preview.exitStatus, 4) << preview.out << preview.err;
        EXPECT_NE(preview.out.find(refusal), std::string::npos) << preview.out;

        const auto refused = apply();
        EXPECT_EQ(refused.exitStatus, 4) << refused.out << refused.err;
        const std::string line = cli_test::tableLine(refused.out, store);
        EXPECT_NE(line.find("skipped: " + refusal), std::string::npos) << refused.out;
        EXPECT_NE(line.find(c.why), std::string::npos) << line;
        EXPECT_NE(line.find("); move or mend it, or apply with --again"), std::string::npos) << line;
        EXPECT_TRUE(cli_test::storedRows(db.adminSession()) == original);
        db.disconnectAdmin();
        EXPECT_EQ(cli_test::journalFiles(journals).size(), 2u) << "notes.csv and this file: no journal was begun";
        std::filesystem::remove(journals / c.file);
    }

    // --again: the operator has looked.
    cli_test::writeBytes(journals / cases[0].file, cases[0].bytes);
    const auto again = apply({"--again"});
    EXPECT_EQ(again.exitStatus, 0) << again.out << again.err;
    const auto applied = cli_test::storedRows(db.adminSession());
    db.disconnectAdmin();
    EXPECT_FALSE(applied == original);

    // Moved away, the guard reads every journal (notes.csv is none) and finds the change.
    std::filesystem::rename(journals / cases[0].file, home / cases[0].file);
    const auto repeat = apply();
    EXPECT_EQ(repeat.exitStatus, 4) << repeat.out << repeat.err;
    EXPECT_NE(cli_test::tableLine(repeat.out, store).find("skipped: already applied on"), std::string::npos) << repeat.out;
    EXPECT_TRUE(cli_test::storedRows(db.adminSession()) == applied);
}

}  // namespace
