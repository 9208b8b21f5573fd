// A revert checks its journal whole before it changes anything: a journal
// edited by hand, by a spreadsheet or by someone with intent is refused,
// naming the first bad row and its line, and the database keeps every price.
// One saved again by a spreadsheet (byte-order mark, other line ends) is read
// as written.
#include "JournalTestFixture.h"

#include <fstream>
#include <iterator>

#include "journal/JournalCheck.h"
#include "journal/Revert.h"

namespace {

using journal_test::readBytes;
using journal_test::replacedAll;
using journal_test::writeBytes;

using journal_test::PriceColumn;

// Line `n` (from 1) of a CR LF text, without its line end.
std::string lineOf(const std::string& text, int n)
{
    std::size_t at = 0;
    for (int i = 1; i < n; ++i) at = text.find("\r\n", at) + 2;
    return text.substr(at, text.find("\r\n", at) - at);
}

std::string withLine(const std::string& text, int n, const std::string& line, bool insert = false)
{
    std::size_t at = 0;
    for (int i = 1; i < n; ++i) at = text.find("\r\n", at) + 2;
    const std::size_t end = insert ? at : text.find("\r\n", at) + 2;
    return text.substr(0, at) + line + "\r\n" + text.substr(end);
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class HostileJournalTest : public journal_test::JournalTest {
protected:
    void SetUp() override
    {
        fill(PriceColumn::Double);
        original = allRows();
        pass = journaledPass();
        changed = allRows();
        text = readBytes(pass);
        // Lines 2-6: MAS_DEPARTMENT 5, MAS_PLU 1001, 1002, 1003, MAS_SCAN_PLU S1.
        ASSERT_EQ(lineOf(text, 3).rfind("MAS_PLU,01,1001,10.6,", 0), 0u) << text;
    }

    std::size_t journalCount() { return journal::listJournals(journals).journals.size(); }

    std::filesystem::path pass;
    std::string text;
    std::vector<std::string> original, changed;
};

TEST_F(HostileJournalTest, AnEditedJournalChangesNothingAndSaysWhy)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::string expected;  // in the refusal, after the line
    };
    const std::string plu1001 = lineOf(text, 3), plu1002 = lineOf(text, 4);
    const std::string after1001 = plu1001.substr(plu1001.rfind(',') + 1);
    const std::string after1002 = plu1002.substr(plu1002.rfind(',') + 1);
    const Case cases[] = {
        {"a price_before edited", withLine(text, 3, "MAS_PLU,01,1001,999.99," + after1001),
         "line 3: MAS_PLU 01 / 1001: price_after " + after1001 + " is not what this change stores for price_before 999.99"},
        {"a row added for a PLU the pass never touched, its price now as price_after",
         replaced(withLine(text, 6, "MAS_PLU,01,2001,0.01,10.6", true), "#rows,MAS_PLU,3", "#rows,MAS_PLU,4"),
         "line 6: MAS_PLU 01 / 2001: price_after 10.6 is not what this change stores for price_before 0.01"},
        {"a row added with the prices the change gives, the counts left as they were",
         withLine(text, 6, "MAS_PLU,01,2001,5," + after1002, true), "lists 4 rows of MAS_PLU, but its #rows record says 3"},
        {"a price_before of nan", withLine(text, 4, "MAS_PLU,01,1002,nan," + after1002),
         "line 4: MAS_PLU 01 / 1002: the price nan is no finite number"},
        {"a price_after of inf", withLine(text, 4, "MAS_PLU,01,1002,5,inf"),
         "line 4: MAS_PLU 01 / 1002: the price inf is no finite number"},
        {"a duplicated row", replaced(withLine(text, 5, plu1002, true), "#rows,MAS_PLU,3", "#rows,MAS_PLU,4"),
         "line 5: the row of MAS_PLU 01 / 1002 comes a second time (first at line 4)"},
        {"a row of an unknown table", withLine(text, 5, "MAS_FOO,01,1002,5," + after1002, true),
         "line 5: the table MAS_FOO is none of MAS_DEPARTMENT, MAS_PLU, MAS_SCAN_PLU"},
        {"a price that is no number", withLine(text, 4, "MAS_PLU,01,1002,5,4.97x"),
         "line 4: MAS_PLU 01 / 1002: the price 4.97x is no exact value of the price column"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(pass, c.bytes);
        try {
            journal::revertJournal(journal::checkRevertable(pass, session), session);
            ADD_FAILURE() << "reverted";
        } catch (const journal::RevertRefused& e) {
            const std::string why = e.what();
            EXPECT_NE(why.find(pass.filename().string()), std::string::npos) << why;
            EXPECT_NE(why.find(c.expected), std::string::npos) << why;
            EXPECT_NE(why.find("nothing was changed"), std::string::npos) << why;
        }
        EXPECT_EQ(allRows(), changed);
        EXPECT_EQ(journalCount(), 1u) << "a revert journal was started";
    }
}

// Edited after its check (while the operator was asked, say): the revert
// writes only the rows it checked, and stops before its commit.
TEST_F(HostileJournalTest, AJournalEditedAfterItsCheckChangesNothing)
{
    const journal::JournalInfo checked = journal::checkRevertable(pass, session);
    const std::string plu1001 = lineOf(text, 3);
    writeBytes(pass, withLine(text, 3, "MAS_PLU,01,1001,999.99," + plu1001.substr(plu1001.rfind(',') + 1)));
    try {
        journal::revertJournal(checked, session);
        ADD_FAILURE() << "reverted rows that were not checked";
    } catch (const journal::RevertRefused& e) {
        EXPECT_NE(std::string(e.what()).find("was changed while it was being reverted; nothing was changed"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(allRows(), changed);
    EXPECT_EQ(journal::readJournalInfo(pass).state, journal::JournalState::Committed);
}

// A spreadsheet saved it again: byte-order mark, CR LF or LF. Read as written.
TEST_F(HostileJournalTest, AJournalSavedAgainBySpreadsheetIsRevertedAsWritten)
{
    for (const std::string& saved : {"\xEF\xBB\xBF" + text, "\xEF\xBB\xBF" + replacedAll(text, "\r\n", "\n")}) {
        writeBytes(pass, saved);
        const journal::RevertResult undone = journal::revertJournal(journal::checkRevertable(pass, session), session);
        EXPECT_EQ(undone.restored, 5);
        EXPECT_EQ(allRows(), original);
        // Back to the pass's prices for the next form: revert the revert.
        journal::revertJournal(journal::checkRevertable(undone.journal, session), session);
        EXPECT_EQ(allRows(), changed);
        std::filesystem::remove(undone.journal);
        writeBytes(pass, text);
    }
}

// The journal of a revert must undo rows of the journal it reverted, prices
// swapped; and that journal must still be there to tell.
TEST_F(HostileJournalTest, ARevertsJournalMustUndoItsPass)
{
    const journal::RevertResult undone = journal::revertJournal(journal::checkRevertable(pass, session), session);
    const std::string revertText = readBytes(undone.journal);
    const std::string restored1001 = lineOf(revertText, 3);
    ASSERT_EQ(restored1001.rfind("MAS_PLU,01,1001,", 0), 0u) << revertText;
    ASSERT_EQ(restored1001.substr(restored1001.rfind(',')), ",10.6") << revertText;

    writeBytes(undone.journal, withLine(revertText, 3, restored1001.substr(0, restored1001.rfind(',')) + ",9.99"));
    try {
        journal::checkRevertable(undone.journal, session);
        ADD_FAILURE() << "an edited revert journal was taken";
    } catch (const journal::RevertRefused& e) {
        EXPECT_NE(std::string(e.what()).find("line 3: MAS_PLU 01 / 1001: its prices are not those of line 3 of " +
                                             pass.filename().string() + " swapped"),
                  std::string::npos)
            << e.what();
    }

    writeBytes(undone.journal, revertText);
    std::filesystem::rename(pass, journals / "elsewhere.txt");
    try {
        journal::checkRevertable(undone.journal, session);
        ADD_FAILURE() << "a revert journal was taken without its pass";
    } catch (const journal::RevertRefused& e) {
        EXPECT_NE(std::string(e.what()).find("which is not in"), std::string::npos) << e.what();
    }
    std::filesystem::rename(journals / "elsewhere.txt", pass);
    EXPECT_EQ(allRows(), original);
    journal::revertJournal(journal::checkRevertable(undone.journal, session), session);
    EXPECT_EQ(allRows(), changed);
}

}  // namespace
