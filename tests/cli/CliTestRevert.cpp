#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>

#include "CliTestFixture.h"

namespace {

using test_support::TempDatabase;

// A store with the demo rows, changed once by the program: the journal to revert.
class RevertThroughTheProgram : public cli_test::CliTest {
protected:
    void SetUp() override
    {
        original = cli_test::storedRows(db.adminSession());
        db.disconnectAdmin();
        const auto apply = run(change({"apply", "--db", db.folder().string(), "--yes", "--journal-dir", journals.string()}));
        ASSERT_EQ(apply.exitStatus, 0) << apply.err;
        ASSERT_EQ(cli_test::journalFiles(journals).size(), 1u);
        journal = cli_test::journalFiles(journals).front();
        applied = cli_test::storedRows(db.adminSession());
        ASSERT_NE(applied, original);
    }

    cli_test::ProgramResult revert(std::vector<std::string> arguments)
    {
        db.disconnectAdmin();
        arguments.insert(arguments.begin(), {"revert", journal.string()});
        return run(arguments);
    }

    TempDatabase db{TempDatabase::Contents::SchemaAndDemoData};
    std::map<cli_test::RowKey, cli_test::StoredRow> original;
    std::map<cli_test::RowKey, cli_test::StoredRow> applied;
    std::filesystem::path journal;
};

// Every price back to the bit; a second revert is refused and changes nothing.
TEST_F(RevertThroughTheProgram, RestoresEveryPriceOnceOnly)
{
    const auto first = revert({"--yes"});
    EXPECT_EQ(first.exitStatus, 0) << first.err;
    EXPECT_EQ(first.out, "");
    EXPECT_EQ(cli_test::storedRows(db.adminSession()), original);
    EXPECT_EQ(cli_test::journalFiles(journals).size(), 2u);  // the revert's own

    const auto second = revert({"--yes"});
    EXPECT_EQ(second.exitStatus, 1);
    EXPECT_NE(second.err.find("was already reverted"), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("nothing was changed"), std::string::npos) << second.err;
    EXPECT_EQ(cli_test::storedRows(db.adminSession()), original);
    EXPECT_EQ(cli_test::journalFiles(journals).size(), 2u);
}

// A price edited since the pass keeps the edit; every other row is restored,
// and the edited one is listed with what it holds now.
TEST_F(RevertThroughTheProgram, LeavesAnEditedRowAloneAndListsIt)
{
    const auto edited = std::find_if(applied.begin(), applied.end(), [&](const auto& row) {
        return std::get<0>(row.first) == "MAS_PLU" && row.second.price != original.at(row.first).price;
    });
    ASSERT_NE(edited, applied.end());
    const auto& [table, menuCode, code] = edited->first;
    db.execute("UPDATE MAS_PLU SET M_Price = 99.99 WHERE M_MENUCODE = '" + menuCode + "' AND M_CODE = '" + code + "'");

    const auto result = revert({"--yes"});
    EXPECT_EQ(result.exitStatus, 3) << result.err;
    std::string expectedLine;
    for (const std::string& field : {table, menuCode, code, original.at(edited->first).price, edited->second.price,
                                     std::string("99.99")})
        expectedLine += (expectedLine.empty() ? "" : " +") + std::regex_replace(field, std::regex("\\."), "\\.");
    EXPECT_TRUE(std::regex_search(result.out, std::regex("\n" + expectedLine + "\n"))) << result.out;

    auto expected = original;
    expected.at(edited->first).price = "99.99";
    EXPECT_EQ(cli_test::storedRows(db.adminSession()), expected);
}

// Without a terminal to ask and without --yes nothing is reverted.
TEST_F(RevertThroughTheProgram, RefusesWithoutTerminalOrYes)
{
    const auto result = revert({});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.err.find("refusing to change prices without --yes"), std::string::npos) << result.err;
    EXPECT_EQ(cli_test::storedRows(db.adminSession()), applied);
    EXPECT_EQ(cli_test::journalFiles(journals).size(), 1u);
}

// The journal named as history shows it, without its folder, with the
// journal folder given by --settings or --journal-dir: that folder's, even
// when the current folder holds a file of the same name; the program says
// which file it reverts.
class RevertByBareName : public RevertThroughTheProgram {
protected:
    void revertFromAFolderWithADecoy(const std::vector<std::string>& folderOption)
    {
        const cli_test::TempFolder current;
        cli_test::writeBytes(current / journal.filename().string(), "garbage\n");
        cli_test::ProgramEnvironment inCurrent;
        inCurrent.workingFolder = current.path();
        std::vector<std::string> arguments = {"revert", journal.filename().string(), "--yes"};
        arguments.insert(arguments.end(), folderOption.begin(), folderOption.end());
        db.disconnectAdmin();
        const auto result = run(arguments, inCurrent);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_NE(result.err.find("reverting " + journal.string() + "\n"), std::string::npos) << result.err;
        EXPECT_EQ(cli_test::storedRows(db.adminSession()), original);
        EXPECT_EQ(cli_test::journalFiles(journals).size(), 2u) << "the revert's own journal goes beside it";
    }
};

TEST_F(RevertByBareName, BesideTheSettingsFile)
{
    const auto settings = home / "Update.ini";
    cli_test::writeSettings(settings, {"DB_USER=BVTTOY"});
    ASSERT_EQ(journal.parent_path(), settings.parent_path() / "journal");
    revertFromAFolderWithADecoy({"--settings", settings.string()});
}

TEST_F(RevertByBareName, InTheJournalFolderGiven)
{
    revertFromAFolderWithADecoy({"--journal-dir", journals.string()});
}

// A journal edited by hand is refused before anything changes, the message
// saying what is wrong and where: its "#" records cut off, a price_before on
// line 2 that no pass could have read.
TEST_F(RevertThroughTheProgram, RefusesAnEditedJournalSayingWhatAndWhere)
{
    struct Edit {
        const char* name;
        std::function<std::string(const std::vector<std::string>& lines)> edited;
        std::vector<std::string> message;  // every part expected on stderr
    };
    auto withPriceBefore = [](const std::string& price) {
        return [price](std::vector<std::string> lines) {
            std::vector<std::string> fields = *journal::CsvReader(lines[1]).next();
            fields[3] = price;
            lines[1] = journal::csvRecord(fields);
            std::string text;
            for (const std::string& line : lines) text += line;
            return text;
        };
    };
    const Edit edits[] = {
        {"records cut off",
         [](const std::vector<std::string>& lines) {
             std::string text;
             for (const std::string& line : lines)
                 if (line[0] != '#') text += line;
             return text;
         },
         {"has no #journal records", "stopped before its commit", "nothing was changed"}},
        {"price beyond any price", withPriceBefore("1e308"), {", line 2: ", "price_before 1e308", "nothing was changed"}},
        {"price no number", withPriceBefore("ten"), {", line 2: ", "the price ten", "nothing was changed"}},
    };
    std::vector<std::string> lines;
    std::istringstream text(cli_test::readBytes(journal));
    for (std::string line; std::getline(text, line);) lines.push_back(line + "\n");
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        const auto folder = home / "edited";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const auto edited = folder / journal.filename();
        cli_test::writeBytes(edited, edit.edited(lines));
        db.disconnectAdmin();
        const auto result = run({"revert", edited.string(), "--yes"});
        EXPECT_EQ(result.exitStatus, 1) << result.err;
        for (const std::string& part : edit.message) EXPECT_NE(result.err.find(part), std::string::npos) << result.err;
        EXPECT_EQ(cli_test::storedRows(db.adminSession()), applied);
        EXPECT_EQ(cli_test::journalFiles(folder).size(), 1u);
    }
}

// This test's own in-process session holds the file: the engine's lock, not
// a server, keeps the program out, and the message says so.
TEST_F(RevertThroughTheProgram, AFileAnotherProgramHasOpenIsToldAsSuch)
{
    db.adminSession();  // opens the file in this process, as another program would
    const auto result = run({"revert", journal.string(), "--yes"});
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_NE(result.err.find(db.path().string() + " is open in another program on this machine: the engine's lock "
                                                   "holds it"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("The Firebird server holding"), std::string::npos) << result.err;
    EXPECT_EQ(cli_test::storedRows(db.adminSession()), applied);
}

}  // namespace
