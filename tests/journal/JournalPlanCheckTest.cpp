// A journal of format 3 checked before a revert as any other: its rows as
// they ended (a repriced row with the prices it really changed, the rows that
// did not change passed over) must be what the change stores, and its
// "#row_..." records are sealed: an edited one is refused, naming its line.
#include "JournalTestFixture.h"

#include "journal/JournalCheck.h"
#include "journal/JournalReader.h"
#include "journal/JournalWriter.h"

namespace {

using journal_test::readBytes;
using journal_test::writeBytes;
using update::RowOutcome;

class JournalPlanCheckTest : public journal_test::JournalTest {
protected:
    void SetUp() override { fill(journal_test::PriceColumn::Double); }

    // The rows of a real pass's journal as a plan, in a journal of its own:
    // the second written from the third's prices, a row left alone after
    // the third, the last found changed.
    std::filesystem::path plannedJournal()
    {
        const journal::Journal pass = journal::readJournal(journaledPass());
        EXPECT_GE(pass.rows.size(), 4u);
        const update::PriceColumn column = update::PriceColumn::doublePrecision();
        const auto planned = [&](const journal::JournalRow& row) {
            return update::PlannedRow{*journal::tableIndexNamed(row.table), row.menuCode, row.code,
                                      *update::StoredPrice::parse(row.before, column),
                                      *update::StoredPrice::parse(row.after, column)};
        };
        journal::JournalWriter writer(db.folder() / "planned", header());
        std::vector<std::pair<update::PlannedRow, RowOutcome>> plan;
        for (std::size_t i = 0; i < pass.rows.size(); ++i) {
            const RowOutcome outcome = i == 1 ? RowOutcome::Repriced
                                       : i + 1 == pass.rows.size() ? RowOutcome::AlreadyChanged
                                                                   : RowOutcome::Applied;
            plan.emplace_back(planned(pass.rows[i]), outcome);
            if (i == 2)
                plan.emplace_back(update::PlannedRow{1, "01", "2001", update::StoredPrice::ofDouble(10.6),
                                                     update::StoredPrice::ofDouble(10.7)},
                                  RowOutcome::LeftAlone);
        }
        for (const auto& [row, outcome] : plan) writer.planRow(row);
        writer.planComplete();
        const update::PlannedRow newer = planned(pass.rows[2]);
        for (const auto& [row, outcome] : plan) {
            if (outcome == RowOutcome::Repriced) writer.rowEnded(outcome, row, newer.guard, newer.stored);
            else if (outcome == RowOutcome::LeftAlone) writer.rowEnded(outcome, row, update::StoredPrice::ofDouble(9.5), {});
            else writer.rowEnded(outcome, row, row.guard, row.stored);
        }
        writer.beforeCommit();
        writer.committed();
        return writer.file();
    }
};

TEST_F(JournalPlanCheckTest, TheRowsAsTheyEndedAreCheckedAndTheirRecordsSealed)
{
    const std::filesystem::path file = plannedJournal();
    const journal::JournalInfo info = journal::readJournalInfo(file);
    const journal::JournalCheck check = journal::checkJournalRows(info, session);
    EXPECT_EQ(check.rows, info.listedTotal());
    EXPECT_TRUE(check.sealed);

    const std::string written = readBytes(file);
    const auto lineOf = [&](const std::string& start) {
        const std::size_t at = written.find(start);
        EXPECT_NE(at, std::string::npos) << start;
        return "line " + std::to_string(1 + std::count(written.begin(), written.begin() + static_cast<long>(at), '\n'));
    };
    const std::size_t repriced = written.find("#row_repriced");
    const std::size_t repricedEnd = written.find("\r\n", repriced);
    const std::size_t lastComma = written.rfind(',', repricedEnd);
    struct Case {
        std::string edited;
        std::string line;
        const char* says;
    };
    const Case cases[] = {
        // Its new price no longer what the change stores for its old one.
        {written.substr(0, lastComma + 1) + "9.99" + written.substr(repricedEnd), lineOf("#row_repriced"),
         "is not what this change stores"},
        // The price a row left alone held: only the seal sees it.
        {journal_test::replacedAll(written, "#row_left_alone,MAS_PLU,01,2001,9.5", "#row_left_alone,MAS_PLU,01,2001,9.6"),
         lineOf("#row_left_alone"), "digest does not match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        writeBytes(file, c.edited);
        try {
            journal::checkJournalRows(journal::readJournalInfo(file), session);
            ADD_FAILURE() << "the edited journal was accepted";
        } catch (const journal::RevertRefused& e) {
            const std::string said = e.what();
            EXPECT_NE(said.find(c.line), std::string::npos) << said;
            EXPECT_NE(said.find(c.says), std::string::npos) << said;
        }
    }
}

}  // namespace
