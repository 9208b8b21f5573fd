// Reverting a journaled pass: every price it replaced comes back to the bit,
// rows edited since are left alone and listed, a revert happens once, and a
// failure changes nothing.
#include "JournalTestFixture.h"

#include "journal/Revert.h"

namespace {

using journal_test::PriceColumn;
using journal::JournalState;

// Every test starts after a committed pass, with the rows from before it at hand for comparison.
class RevertTest : public journal_test::JournalTest, public ::testing::WithParamInterface<PriceColumn> {
protected:
    void SetUp() override
    {
        fill(GetParam());
        // Must be taken between fill and the pass, or it would already hold the new prices.
        original = allRows();
        pass = journaledPass();
    }

    // Checks and reverts in one step. The check runs anew each time, so a journal that has been
    // reverted since is refused here.
    journal::RevertResult revert(const std::filesystem::path& file)
    {
        return journal::revertJournal(journal::checkRevertable(file, session), session);
    }

    // The rows before the pass, which a complete revert must bring back.
    std::vector<std::string> original;
    std::filesystem::path pass;
};

TEST_P(RevertTest, RestoresEveryReplacedPriceToTheBit)
{
    // Without this, a pass that changed nothing would let the comparison below succeed for no
    // reason.
    ASSERT_NE(allRows(), original);
    const journal::RevertResult result = revert(pass);
    // The department, PLUs 1001, 1002 and 1003, and the scan row.
    EXPECT_EQ(result.restored, 5);
    EXPECT_TRUE(result.leftAlone.empty());
    EXPECT_EQ(allRows(), original);

    // The revert has its own journal; the pass is marked reverted.
    EXPECT_EQ(journal::readJournal(pass).info.state, JournalState::Reverted);
    const journal::Journal revertJournal = journal::readJournal(result.journal);
    EXPECT_EQ(revertJournal.info.kind, journal::JournalKind::Revert);
    // The link back to the pass is its file name without the folder.
    EXPECT_EQ(revertJournal.info.reverts, pass.filename().string());
    EXPECT_EQ(revertJournal.info.state, JournalState::Committed);
    EXPECT_EQ(revertJournal.rows.size(), 5u);
}

// Of the five journaled rows one is repriced and one deleted, so three are restored. The two
// others are listed in the journal's order, the PLU before the scan row.
TEST_P(RevertTest, LeavesRowsEditedSinceOrGoneAndListsThem)
{
    firebird::Query edit(db.adminSession());
    edit.runStatement("UPDATE MAS_PLU SET M_Price = 12.34 WHERE M_CODE = '1001'");
    edit.runStatement("DELETE FROM MAS_SCAN_PLU WHERE M_CODE = 'S1'");
    const journal::RevertResult result = revert(pass);
    EXPECT_EQ(result.restored, 3);
    ASSERT_EQ(result.leftAlone.size(), 2u);
    const bool numeric = GetParam() == PriceColumn::Numeric;
    EXPECT_EQ(result.leftAlone[0].row.code, "1001");
    // The texts come from the journal and keep the column's form, so the scaled type shows its
    // second decimal.
    EXPECT_EQ(result.leftAlone[0].row.before, numeric ? "10.60" : "10.6");
    EXPECT_EQ(result.leftAlone[0].row.after, numeric ? "10.70" : "10.7");
    EXPECT_EQ(result.leftAlone[0].now, "12.34");
    EXPECT_EQ(result.leftAlone[1].row.code, "S1");
    // An empty text stands for a row that no longer exists.
    EXPECT_EQ(result.leftAlone[1].now, "");
    EXPECT_EQ(storedPrice("MAS_PLU", "01", "1001"), 12.34);
    EXPECT_EQ(storedPrice("MAS_PLU", "01", "1002"), 5.0);
}

TEST_P(RevertTest, ASecondRevertIsRefusedAndChangesNothing)
{
    revert(pass);
    firebird::Query edit(db.adminSession());
    // Gives 1001 the pass's price again, so the row by itself looks ready to be reverted. The
    // refusal must therefore come from the journal's state and not from the prices.
    edit.runStatement("UPDATE MAS_PLU SET M_Price = 10.7 WHERE M_CODE = '1001'");
    // Taken after the edit, so the refused revert has to leave the edited price in place too.
    const auto before = allRows();
    try {
        revert(pass);
        ADD_FAILURE() << "reverted twice";
    } catch (const journal::RevertRefused& e) {
        EXPECT_NE(std::string(e.what()).find("already reverted"), std::string::npos) << e.what();
    }
    EXPECT_EQ(allRows(), before);
}

// A revert writes an ordinary journal of its own, so reverting it leads back to the prices the
// pass had set.
TEST_P(RevertTest, ARevertCanBeRevertedInTurn)
{
    const auto changed = allRows();
    const journal::RevertResult undo = revert(pass);
    revert(undo.journal);
    EXPECT_EQ(allRows(), changed);
}

TEST_P(RevertTest, ARowHeldByAnotherConnectionFailsTheRevertAndChangesNothing)
{
    const auto changed = allRows();
    firebird::DatabaseSession till;
    till.connect(db.connectionParams());
    till.startTransaction();
    firebird::Query sale(till);
    // The open transaction holds the row through its name alone. Its price is still the one the
    // pass stored, so the failure comes from the lock and not from an edited price.
    sale.runStatement("UPDATE MAS_PLU SET M_NAME = 'held' WHERE M_CODE = '1002'");

    // The check stays outside the expected throw, which shows that a held row does not disturb it
    // and that the revert itself fails.
    const journal::JournalInfo journal = journal::checkRevertable(pass, session);
    EXPECT_THROW(journal::revertJournal(journal, session, 1), update::UpdateStatementError);
    // Ends the hold, which the second attempt below needs, and drops the changed name, so the rows
    // can equal the earlier snapshot.
    till.rollback();
    EXPECT_EQ(allRows(), changed);
    // Still revertable: the failed attempt is recorded as rolled back.
    EXPECT_EQ(journal::readJournal(pass).info.state, JournalState::Committed);
    EXPECT_NO_THROW(revert(pass));
    EXPECT_EQ(allRows(), original);
}

// The engine accepts the update but stores another price, which can be noticed only by comparing
// what was stored with what was sent.
TEST_P(RevertTest, APricePutBackOtherwiseFailsTheRevertAndChangesNothing)
{
    const auto changed = allRows();
    // Created after the pass, so it touches the revert alone: 1002 should go back to 5 and is
    // stored as 6.
    db.execute("CREATE TRIGGER MAS_PLU_NUDGE FOR MAS_PLU BEFORE UPDATE AS "
               "BEGIN IF (NEW.M_CODE = '1002') THEN NEW.M_Price = NEW.M_Price + 1; END");
    try {
        revert(pass);
        ADD_FAILURE() << "the revert did not fail";
    } catch (const update::StoredOtherwise& e) {
        // The text stops at "where 5", so it fits both 5 and the 5.00 of the scaled type.
        EXPECT_NE(std::string(e.what()).find("MAS_PLU, menu code 01, code 1002 where 5"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(allRows(), changed);
    EXPECT_EQ(journal::readJournal(pass).info.state, JournalState::Committed);
    const std::vector<journal::JournalInfo> listed = journal::listJournals(journals).journals;
    // The pass and the failed revert: an attempt that changed nothing still leaves its journal.
    ASSERT_EQ(listed.size(), 2u);
    for (const journal::JournalInfo& info : listed)
        if (info.kind == journal::JournalKind::Revert) {
            EXPECT_EQ(info.state, JournalState::RolledBack);
            EXPECT_NE(info.stateNote.find("nothing was changed"), std::string::npos) << info.stateNote;
        }

    // With the cause gone the same pass can be reverted, so the failed attempt did not use up its
    // one revert.
    db.execute("DROP TRIGGER MAS_PLU_NUDGE");
    EXPECT_NO_THROW(revert(pass));
    EXPECT_EQ(allRows(), original);
}

// GoogleTest builds a new fixture for each test and parameter, so SetUp fills and reprices
// separately for each column type.
INSTANTIATE_TEST_SUITE_P(PriceColumns, RevertTest, ::testing::Values(PriceColumn::Double, PriceColumn::Numeric),
                         [](const auto& info) { return std::string(info.param == PriceColumn::Double ? "Double" : "Numeric"); });

}  // namespace
