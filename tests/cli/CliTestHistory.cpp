#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>
#include <sstream>

#include "CliTestFixture.h"

namespace {

using test_support::TempDatabase;
using History = cli_test::CliTest;

// The history's rows, each split into its columns (two blanks or more apart).
std::vector<std::vector<std::string>> historyRows(const std::string& out)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // One blank followed by one or more, so single blanks stay inside a cell: "6% -> 7%, tax
        // code 1" remains one column. The -1 below asks for the text between the gaps, not the
        // gaps themselves.
        const std::regex gap("  +");
        rows.emplace_back(std::sregex_token_iterator(line.begin(), line.end(), gap, -1), std::sregex_token_iterator());
    }
    return rows;
}

// The row whose JOURNAL column is this file, and its position (newest first).
std::pair<std::size_t, std::vector<std::string>> rowOf(const std::string& out, const std::string& journal)
{
    const auto rows = historyRows(out);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].size() == 7 && rows[i][5] == journal) return {i, rows[i]};
    ADD_FAILURE() << journal << " not listed in\n" << out;
    return {rows.size(), std::vector<std::string>(7)};
}

std::string withoutLastRecord(std::string text)
{
    // The search starts at the last but one byte to step over the final line feed. In "a\r\nb\r\n"
    // (6 bytes) it starts at 4, finds the line feed at 2 and erases from 3, leaving "a\r\n". A
    // text of one line is erased whole, because npos + 1 is 0.
    text.erase(text.rfind('\n', text.size() - 2) + 1);
    return text;
}

// Changes the first occurrence only, and returns the text as it was when there is none.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// One store's life: a pass, its revert, the pass again (whose program "died"
// while committing, so its journal ends at pending), beside a pending journal
// of a store that cannot be reached and a file that is no journal.
TEST_F(History, TellsEachPassesOutcome)
{
    TempDatabase db(TempDatabase::Contents::SchemaAndDemoData);
    db.disconnectAdmin();
    const std::vector<std::string> apply = change({"apply", "--db", db.folder().string(), "--yes", "--journal-dir", journals.string()});
    ASSERT_EQ(run(apply).exitStatus, 0);
    const auto firstPass = cli_test::journalFiles(journals).at(0);
    ASSERT_EQ(run({"revert", firstPass.string(), "--yes"}).exitStatus, 0);
    ASSERT_EQ(run(apply).exitStatus, 0) << "the reverted change may be applied again";
    std::filesystem::path revert, secondPass;
    for (const auto& file : cli_test::journalFiles(journals))
        if (file != firstPass) (file.filename().string().rfind("revert", 0) == 0 ? revert : secondPass) = file;
    ASSERT_FALSE(secondPass.empty());

    const std::string pending = withoutLastRecord(cli_test::readBytes(secondPass));
    ASSERT_NE(pending.find("#state,pending"), std::string::npos);
    ASSERT_EQ(pending.find("#state,committed"), std::string::npos);
    cli_test::writeBytes(secondPass, pending);
    const std::string unreachable = "127.0.0.1/1:/srv/gone/VURADEZ.GDB";
    // Another machine's database: no file of this one.
    std::string other = replaced(replaced(pending, "#database," + db.path().string(), "#database," + unreachable),
                                     "#database_id,local:", "#database_id,elsewhere:");
    for (const char* record : {"#database_resolved,", "#database_file,"}) {
        const std::size_t at = other.find(record);
        ASSERT_NE(at, std::string::npos) << record;
        other.erase(at, other.find('\n', at) + 1 - at);
    }
    cli_test::writeBytes(journals / "pass-elsewhere.csv", other);
    cli_test::writeBytes(journals / "notes.csv", "not a journal\r\n");

    const auto history = run({"history", "--journal-dir", journals.string()});
    EXPECT_EQ(history.exitStatus, 1) << history.err;
    const auto [firstAt, first] = rowOf(history.out, firstPass.filename().string());
    const auto [revertAt, reverted] = rowOf(history.out, revert.filename().string());
    const auto [secondAt, second] = rowOf(history.out, secondPass.filename().string());
    const auto [elsewhereAt, elsewhere] = rowOf(history.out, "pass-elsewhere.csv");
    EXPECT_EQ(first[2], "6% -> 7%, tax code 1");
    EXPECT_EQ(first[6], "reverted by " + revert.filename().string());
    EXPECT_EQ(reverted[2], "revert of " + firstPass.filename().string());
    EXPECT_EQ(reverted[6], "committed");
    EXPECT_EQ(second[6], "committed (found in the database)");
    EXPECT_EQ(second[3], first[3]) << "rows changed";
    EXPECT_LT(secondAt, revertAt) << "newest first";
    EXPECT_LT(revertAt, firstAt) << "newest first";
    EXPECT_EQ(elsewhere[6], "pending");
    EXPECT_NE(history.err.find("cannot check the pending passes of " + unreachable), std::string::npos) << history.err;
    EXPECT_NE(history.out.find("unreadable: " + (journals / "notes.csv").string()), std::string::npos) << history.out;

    // What the database told is kept in the journal.
    EXPECT_EQ(journal::readJournal(secondPass).info.state, journal::JournalState::Committed);
}

}  // namespace

namespace {

// A rolled-back pass changed no price, whatever rows its journal lists; a
// file in the folder that is no journal is listed and fails nothing.
TEST_F(History, CountsChangedPricesOnlyAndListsWhatItCannotRead)
{
    TempDatabase db(TempDatabase::Contents::SchemaAndDemoData);
    db.disconnectAdmin();
    ASSERT_EQ(run(change({"apply", "--db", db.folder().string(), "--yes", "--journal-dir", journals.string()})).exitStatus, 0);
    const auto pass = cli_test::journalFiles(journals).at(0);
    const std::string text = cli_test::readBytes(pass);
    const std::size_t committed = text.find("#state,committed,");
    ASSERT_NE(committed, std::string::npos);
    cli_test::writeBytes(pass, text.substr(0, committed) + "#state,rolled back,2026-12-14T21:03:12+01:00,stopped\r\n");
    cli_test::writeBytes(journals / "notes.csv", "not a journal\r\n");

    const auto history = run({"history", "--journal-dir", journals.string()});
    EXPECT_EQ(history.exitStatus, 0) << history.err;
    const auto [at, row] = rowOf(history.out, pass.filename().string());
    EXPECT_EQ(row[3], "0");
    EXPECT_EQ(row[6], "rolled back: stopped");
    EXPECT_NE(history.out.find("unreadable: " + (journals / "notes.csv").string()), std::string::npos) << history.out;
}

// A FIFO named as a journal is no journal: listed as unreadable, never waited for.
TEST_F(History, ListsAFifoNamedAsAJournalAsUnreadable)
{
    std::filesystem::create_directories(journals);
    ASSERT_EQ(::mkfifo((journals / "pass-20261214-210311-042-4242.csv").c_str(), 0600), 0);
    const auto history = run({"history", "--journal-dir", journals.string()});
    EXPECT_EQ(history.exitStatus, 0) << history.err;
    EXPECT_NE(history.out.find("unreadable: Unable to read the journal " +
                               (journals / "pass-20261214-210311-042-4242.csv").string() +
                               ": it is a FIFO, not a regular file"),
              std::string::npos)
        << history.out << history.err;
    EXPECT_EQ(history.err.find("no journals in"), std::string::npos) << history.err;
}

}  // namespace
