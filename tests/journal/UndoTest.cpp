// Undo as a window makes it: the database's journals listed with their
// outcome, and the revert of one of them with the command line's rules and
// words, its progress told as it goes, nothing thrown.
#include "JournalTestFixture.h"

#include "journal/Undo.h"

namespace {

using journal_test::PriceColumn;

// Every test runs once per price column type, against a database that one journaled pass has
// already changed. `original` and `changed` are the rows before and after that pass, and each test
// tells success or refusal by which of the two allRows() equals.
class UndoTest : public journal_test::JournalTest, public ::testing::WithParamInterface<PriceColumn> {
protected:
    void SetUp() override
    {
        fill(GetParam());
        // Taken before the pass runs; a snapshot any later would hold the new prices and a failed
        // undo would look complete.
        original = allRows();
        pass = journaledPass();
        changed = allRows();
    }

    std::vector<journal::UndoEntry> list() { return journal::undoList(journals, session, header()); }

    // Answers the confirmation with `agree` and keeps each question asked. `questions` grows over
    // several calls while the events start empty each time, so a test that counts questions after
    // more than one undo has to clear them itself.
    journal::UndoOutcome undo(const std::filesystem::path& file, bool agree = true, int lockWaitSeconds = 10)
    {
        progress.events.clear();
        return journal::undoJournal(
            file, session,
            [&](const std::string& question) {
                questions.push_back(question);
                return agree;
            },
            &progress, "window", lockWaitSeconds);
    }

    std::vector<std::string> original, changed, questions;
    std::filesystem::path pass;
    pass_test::RecordingObserver progress;
};

TEST_P(UndoTest, PutsBackEveryPriceToTheBitAndListsBothJournals)
{
    // If the pass had changed nothing, finding the original rows after the undo would prove
    // nothing.
    ASSERT_NE(changed, original);
    // Another database's journal in the same folder is not this one's to undo.
    const std::string id = header().databaseId;
    std::string elsewhere = journal_test::replacedAll(journal_test::readBytes(pass), "#database_id," + id,
                                                      "#database_id,local:/elsewhere/VURADEZ.GDB");
    for (const char* record : {"#database_resolved,", "#database_file,"}) {
        const std::size_t at = elsewhere.find(record);
        ASSERT_NE(at, std::string::npos) << record;
        // The count runs from the record's first character through its line feed, so the whole
        // line goes and no blank one stays in the copy.
        elsewhere.erase(at, elsewhere.find('\n', at) + 1 - at);
    }
    journal_test::writeBytes(journals / "pass-20200101-000000-000-1.csv", elsewhere);
    std::vector<journal::UndoEntry> entries = list();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].file, pass);
    EXPECT_EQ(entries[0].change, "6% -> 7%, tax code 1");
    EXPECT_EQ(entries[0].prices, "5");
    EXPECT_EQ(entries[0].outcome, "applied");
    EXPECT_FALSE(entries[0].when.empty());
    EXPECT_FALSE(entries[0].host.empty());
    EXPECT_TRUE(entries[0].undoable);

    const journal::UndoOutcome outcome = undo(pass);
    EXPECT_TRUE(outcome.changed);
    EXPECT_EQ(allRows(), original);
    ASSERT_EQ(questions.size(), 1u);
    // rfind from position 0 can match only at the very start, so this checks a prefix and leaves
    // the wording after the tax code open.
    EXPECT_EQ(questions[0].rfind("Put back 5 prices of " + databaseName() + " that " + pass.filename().string() +
                                     " (6% -> 7%, tax code 1, ",
                                 0),
              0u)
        << questions[0];

    entries = list();
    // The pass and its revert, which wrote a journal of its own; the other database's copy still
    // stays out.
    ASSERT_EQ(entries.size(), 2u);
    const journal::UndoEntry& revert = entries[0];  // newest first
    EXPECT_EQ(outcome.text, "Restored 5 prices; journal " + revert.file.string());
    EXPECT_EQ(revert.change, "revert of " + pass.filename().string());
    EXPECT_EQ(revert.outcome, "applied");
    EXPECT_EQ(revert.program, "window");
    EXPECT_EQ(entries[1].outcome, "reverted");
    EXPECT_FALSE(entries[1].undoable);

    // Its progress: each table with rows to put back, its count, a step a row.
    const std::vector<std::string> expected = {"table MAS_DEPARTMENT", "rows 1", "done", "table MAS_PLU", "rows 3",
                                               "done", "done", "done", "table MAS_SCAN_PLU", "rows 1", "done"};
    // Compared whole, so the order of tables counts too: 1 + 3 + 1 rows make the 5 prices of the
    // question.
    EXPECT_EQ(progress.events, expected);
}

TEST_P(UndoTest, LeavesAnEditedRowAloneAndListsIt)
{
    firebird::Query edit(db.adminSession());
    // The pass took this row from 10.6 to 10.7; 12.34 is neither, which marks it as edited since.
    edit.runStatement("UPDATE MAS_PLU SET M_Price = 12.34 WHERE M_CODE = '1001'");
    const journal::UndoOutcome outcome = undo(pass);
    EXPECT_TRUE(outcome.changed);
    const bool numeric = GetParam() == PriceColumn::Numeric;
    // A numeric column shows its two decimals, 10.60, where a double shows 10.6.
    const std::string listed = std::string("1 row was changed since the pass and left as it is now:\nMAS_PLU 01 / 1001: ") +
                               (numeric ? "10.60 -> 10.70" : "10.6 -> 10.7") + ", now 12.34";
    // Five prices less the edited one.
    EXPECT_NE(outcome.text.find("Restored 4 prices; journal "), std::string::npos) << outcome.text;
    EXPECT_NE(outcome.text.find("\n" + listed), std::string::npos) << outcome.text;
    EXPECT_EQ(storedPrice("MAS_PLU", "01", "1001"), 12.34);
    EXPECT_EQ(storedPrice("MAS_PLU", "01", "1002"), 5.0);
}

TEST_P(UndoTest, ChangesNothingWhenDeclinedRefusedHeldOrStopped)
{
    // Declined: nothing said, nothing changed, nothing recorded.
    journal::UndoOutcome outcome = undo(pass, false);
    EXPECT_EQ(outcome.text, "");
    EXPECT_FALSE(outcome.changed);
    EXPECT_EQ(allRows(), changed);
    // Still the pass alone; the count of three further down relies on a declined undo leaving no
    // journal.
    EXPECT_EQ(list().size(), 1u);

    // A till holds a row past the wait: the engine's words, nothing changed.
    {
        firebird::DatabaseSession till;
        till.connect(db.connectionParams());
        till.startTransaction();
        firebird::Query sale(till);
        // Only the name is touched, yet the uncommitted update holds the whole row, so the revert
        // cannot write its price.
        sale.runStatement("UPDATE MAS_PLU SET M_NAME = 'held' WHERE M_CODE = '1002'");
        const auto started = std::chrono::steady_clock::now();
        outcome = undo(pass, true, 1);
        // A little under the one second asked for, to allow for coarse timers.
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900)) << "waited for the till";
        // Lets go of the row and drops the name 'held' before the rows are compared.
        till.rollback();
    }
    EXPECT_FALSE(outcome.changed);
    EXPECT_EQ(outcome.text.rfind("Revert failed, nothing changed: ", 0), 0u) << outcome.text;
    EXPECT_NE(outcome.text.find("1002"), std::string::npos) << outcome.text;
    EXPECT_EQ(allRows(), changed);

    // Stopped from the window mid-way.
    progress.stopAfterRows = progress.rowsDone + 2;
    outcome = undo(pass);
    EXPECT_FALSE(outcome.changed);
    EXPECT_EQ(outcome.text, "stopped before the end; nothing was changed");
    EXPECT_EQ(allRows(), changed);
    // Lifts the limit, since the undo further down must run to its end.
    progress.stopAfterRows = -1;

    // Each attempt left its journal, rolled back; the pass is still undoable.
    std::vector<journal::UndoEntry> entries = list();
    // The pass, the held attempt and the stopped one, listed newest first, so the pass is last.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].outcome, "rolled back");
    EXPECT_EQ(entries[1].outcome, "rolled back");
    EXPECT_TRUE(entries[2].undoable);

    // Done once, a second undo is refused in the command line's words.
    ASSERT_TRUE(undo(pass).changed);
    // Earlier undos left their questions here; only an empty list can show that the refusal came
    // before asking.
    questions.clear();
    outcome = undo(pass);
    EXPECT_FALSE(outcome.changed);
    EXPECT_TRUE(questions.empty()) << "refused before asking";
    EXPECT_NE(outcome.text.find(pass.filename().string() + " was already reverted on "), std::string::npos) << outcome.text;
    EXPECT_EQ(allRows(), original);
}

// The last argument names each run by its column type; GoogleTest needs these names unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(PriceColumns, UndoTest, ::testing::Values(PriceColumn::Double, PriceColumn::Numeric),
                         [](const auto& info) { return std::string(info.param == PriceColumn::Double ? "Double" : "Numeric"); });

}  // namespace
