// Journals of real passes read as a stream: the trailer from the file's end
// without the rows, the rows a block at a time with their line numbers, and
// a journal saved again by a spreadsheet read as if it had not been.
#include "JournalTestFixture.h"

#include <fstream>
#include <iterator>
#include <regex>

#include "journal/JournalReader.h"
#include "support/TempFolder.h"

namespace {

using journal_test::readBytes;
using journal_test::replacedAll;
using journal_test::writeBytes;

using journal::JournalInfo;
using journal::JournalState;

// Everything a journal says of its pass, as one text that a failure shows.
std::string said(const JournalInfo& info)
{
    std::string text = journal::stateName(info.state) + std::string("|") + (info.kind == journal::JournalKind::Pass ? "pass" : "revert");
    for (const std::string* field : {&info.database, &info.databaseId, &info.user, &info.change.taxCode, &info.started,
                                     &info.program, &info.host, &info.stateTime, &info.stateNote, &info.reverts,
                                     &info.pendingAt, &info.committedAt})
        text += "|" + *field;
    text += "|" + std::to_string(info.change.oldRate) + ">" + std::to_string(info.change.newRate) +
            (info.change.xjSeries ? " xj" : "");
    text += "|" + std::to_string(info.process);
    for (std::size_t t = 0; t < 3; ++t)
        text += "|" + std::to_string(info.changedRows[t]) + "/" + std::to_string(info.alreadyChanged[t]);
    return text;
}

std::vector<std::string> rowTexts(const std::filesystem::path& file)
{
    std::vector<std::string> rows;
    for (const journal::JournalRow& row : journal::readJournal(file).rows)
        rows.push_back(row.table + "|" + row.menuCode + "|" + row.code + "|" + row.before + "|" + row.after);
    return rows;
}

class JournalReadingTest : public journal_test::JournalTest {
protected:
    void SetUp() override
    {
        fill(journal_test::PriceColumn::Double);
        pass = journaledPass();
        text = readBytes(pass);
    }

    std::filesystem::path pass;
    std::string text;
};

// A spreadsheet (or an editor) saved the journal again: the same rows, the
// same pass, read from the end as from a whole read.
TEST_F(JournalReadingTest, TheTrailerFromTheEndSaysWhatAWholeReadSays)
{
    const JournalInfo written = journal::readJournalInfo(pass);
    EXPECT_EQ(written.state, JournalState::Committed);
    EXPECT_EQ(written.listedTotal(), 5);
    EXPECT_EQ(written.host.empty(), false);
    EXPECT_GT(written.process, 0);
    const std::vector<std::string> rows = rowTexts(pass);
    ASSERT_EQ(rows.size(), 5u);

    struct Saved {
        const char* how;
        std::string bytes;
    };
    std::string quoted = text;  // every field of the trailer quoted, as some programs write CSV
    quoted = std::regex_replace(quoted, std::regex("(^|\n)(#[a-z_]+),"), "$1\"$2\",");
    const std::string notes = "#saved_by,SomeSheet 1.0\r\n";
    const Saved cases[] = {
        {"as written", text},
        {"byte-order mark", "\xEF\xBB\xBF" + text},
        {"LF line ends", replacedAll(text, "\r\n", "\n")},
        {"byte-order mark and LF", "\xEF\xBB\xBF" + replacedAll(text, "\r\n", "\n")},
        {"fields quoted", quoted},
        {"records padded to five fields", std::regex_replace(text, std::regex("(#state,[a-z]+,[^,\r]+)\r\n"), "$1,,\r\n")},
        {"a record of another program", text + notes},
        {"no line break at the end", text.substr(0, text.size() - 2)},
    };
    for (const Saved& saved : cases) {
        SCOPED_TRACE(saved.how);
        const std::filesystem::path copy = journals / "copy.csv";
        writeBytes(copy, saved.bytes);
        JournalInfo fromEnd = journal::readJournalInfo(copy);
        JournalInfo whole = journal::readJournal(copy).info;
        EXPECT_EQ(said(fromEnd), said(written));
        EXPECT_EQ(said(whole), said(written));
        EXPECT_EQ(rowTexts(copy), rows);
    }
}

// The guard and history read trailers only: a damaged row in the middle of a
// journal is found by the row reader alone, which names its line.
TEST_F(JournalReadingTest, TheTrailerIsReadWithoutTheRows)
{
    const std::size_t secondRow = text.find("\r\n", text.find("\r\n") + 2) + 2;
    writeBytes(pass, text.substr(0, secondRow) + "MAS_PLU,01,damaged\r\n" + text.substr(secondRow));
    EXPECT_EQ(journal::readJournalInfo(pass).listedTotal(), 5);
    const journal::JournalListing listing = journal::listJournals(journals);
    EXPECT_EQ(listing.journals.size(), 1u);
    EXPECT_TRUE(listing.unreadable.empty());

    journal::JournalRows rows(pass);
    journal::JournalRow row;
    ASSERT_TRUE(rows.next(row));
    EXPECT_EQ(row.line, 2u);
    try {
        rows.next(row);
        ADD_FAILURE() << "a damaged row was read";
    } catch (const journal::JournalError& e) {
        EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
    }
}

TEST_F(JournalReadingTest, WhatIsNoFinishedJournalSaysSo)
{
    // Killed before its trailer: nothing was changed.
    writeBytes(pass, text.substr(0, text.find("#journal")));
    const JournalInfo unfinished = journal::readJournalInfo(pass);
    EXPECT_EQ(unfinished.state, JournalState::Incomplete);
    EXPECT_EQ(unfinished.inEffectTotal(), 0);

    // Rolled back: its rows were never committed, and history counts none.
    writeBytes(pass, replacedAll(text, "#state,committed", "#state,rolled back"));
    const JournalInfo rolledBack = journal::readJournalInfo(pass);
    EXPECT_EQ(rolledBack.state, JournalState::RolledBack);
    EXPECT_EQ(rolledBack.listedTotal(), 5);
    EXPECT_EQ(rolledBack.inEffectTotal(), 0);

    writeBytes(pass, "not,a,journal\r\n");
    EXPECT_THROW(journal::readJournalInfo(pass), journal::JournalError);
    EXPECT_EQ(journal::listJournals(journals).unreadable.size(), 1u);
}

}  // namespace
