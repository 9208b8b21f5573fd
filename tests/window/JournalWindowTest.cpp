// "Execute" keeps a journal beside Update.ini and asks before it makes a
// change that the journal shows was made already.
#include "TestView.h"
#include "window/WindowFlow.h"
#include "journal/Journal.h"
#include "firebird/DatabaseAddress.h"
#include "journal/JournalLock.h"
#include "journal/JournalFolder.h"
#include "journal/JournalWriter.h"
#include "journal/Revert.h"
#include "support/TempDatabase.h"
#include "support/SpreadsheetSave.h"
#include "support/TempFolder.h"
#include "update/StoredPrice.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace {

using test_support::TempDatabase;
using window::Entry;

// Runs price changes through the window's flow against a temporary database and settings folder,
// then compares the boxes shown, the prices stored and the journals left behind. Most tests click
// Execute more than once, to see how the journal of an earlier pass steers the next one. Expected
// prices come from snapshots of the tables instead of literals, so one test body serves both a
// floating and a fixed-point price column. All tests share the window, its entries and the
// database set up here, so each click builds on what the previous one left.
class JournalWindowTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // Only MAS_PLU is rebuilt with the parameter's price type; the other price tables keep
        // theirs, so the NUMERIC run works on a database of mixed column types.
        if (std::string(GetParam()) != "DOUBLE PRECISION") {
            db.execute("DROP TABLE MAS_PLU");
            db.execute(std::string("CREATE TABLE MAS_PLU (M_MENUCODE VARCHAR(10) NOT NULL, M_CODE VARCHAR(20) NOT NULL, "
                                   "M_NAME VARCHAR(40), M_Price ") + GetParam() +
                       ", M_PROGRAM VARCHAR(30), PRIMARY KEY (M_MENUCODE, M_CODE))");
            // Dropping the table also dropped its grants, so any user but the owner would be
            // refused without this.
            db.execute("GRANT ALL ON MAS_PLU TO PUBLIC");
        }
        db.execute("INSERT INTO MAS_DEPARTMENT (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', '5', 2.12, '00000001')");
        db.execute("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', '1001', 10.60, '00000001')");
        db.execute("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', '1002', 5.00, '00000001')");
        // The eighth character of M_PROGRAM is 2 here and 1 in the rows above, so a pass for tax
        // code 1 must leave this row alone. That makes three changed prices, the count the
        // messages below quote.
        db.execute("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', '2001', 5.00, '00000002')");
        flow = std::make_unique<window::WindowFlow>(view, settings.path().string());
        // This fills the entries from the settings, here the defaults with a new rate of 0, so the
        // test's own values have to be set after it or they would be overwritten.
        flow->formCreate();
        view.entries[Entry::DbPath] = db.folder().string();
        view.entries[Entry::OldRate] = "6";
        view.entries[Entry::NewRate] = "7";
        // This is the position in the list, not the code itself: 0 selects tax code 1, and 1
        // selects tax code 2.
        view.taxCode = 0;
    }

    // Keys are table and code, such as "MAS_PLU 1001", so equal codes in different tables stay
    // apart. M_MENUCODE is not part of the key: two rows of one table that differ only in it would
    // overwrite each other. Values are kept as StoredPrice so that comparisons are not blurred by
    // formatting.
    std::map<std::string, update::StoredPrice> prices()
    {
        std::map<std::string, update::StoredPrice> all;
        firebird::Query query(db.adminSession());
        for (const char* table : {"MAS_DEPARTMENT", "MAS_PLU", "MAS_SCAN_PLU"}) {
            query.openSelect(std::string("SELECT M_CODE, M_Price FROM ") + table);
            for (; !query.eof(); query.next())
                all[std::string(table) + " " + query.columnAsString(0)] = update::StoredPrice::of(query.columnValue(1));
        }
        return all;
    }

    // Reads the folder anew on each call, so a result kept from before a click does not show what
    // that click added.
    std::vector<journal::JournalInfo> journals() { return journal::listJournals(settings / "journal").journals; }

    // The last box shown, for a click expected to end with it.
    ShownBox execute()
    {
        // Clearing first means view.shown holds just the boxes of the latest click, which is also
        // all that the loops over it further down examine. The click must show at least one box,
        // or back() has nothing to return.
        view.shown.clear();
        flow->btnExecuteClick();
        return view.shown.back();
    }

    TempDatabase db;
    TempFolder settings;
    TestView view;
    // Built in SetUp, once the database is ready. It works on view by reference, so it is declared
    // after view and destroyed before it.
    std::unique_ptr<window::WindowFlow> flow;
};

TEST_P(JournalWindowTest, APassLeavesAJournalOfExactlyTheChangedPrices)
{
    const auto before = prices();
    const ShownBox completed = execute();
    ASSERT_EQ(completed.kind, ShownBox::Information);
    ASSERT_EQ(completed.firstLine(), "Update Completed");
    const auto after = prices();

    ASSERT_EQ(journals().size(), 1u);
    const journal::Journal journal = journal::readJournal(journals()[0].file);
    EXPECT_EQ(journal.info.state, journal::JournalState::Committed);
    EXPECT_EQ(journal.info.program, "window");
    std::map<std::string, update::StoredPrice> journaledBefore, journaledAfter;
    for (const journal::JournalRow& row : journal.rows) {
        const std::string key = row.table + " " + row.code;
        // The journal holds prices as text, so each is parsed for the column type of the price
        // actually stored under that key. A journal row for an unknown key makes at() throw, which
        // fails the test.
        journaledBefore[key] = *update::StoredPrice::parse(row.before, update::PriceColumn::of(before.at(key)));
        journaledAfter[key] = *update::StoredPrice::parse(row.after, update::PriceColumn::of(after.at(key)));
    }
    // Every price that changed, and only those, to the bit.
    std::map<std::string, update::StoredPrice> changedBefore, changedAfter;
    for (const auto& [key, price] : after)
        if (!(price == before.at(key))) {
            changedBefore[key] = before.at(key);
            changedAfter[key] = price;
        }
    // Without this count, a pass that changed nothing and journaled nothing would satisfy the two
    // comparisons below, as empty maps are equal.
    EXPECT_EQ(changedAfter.size(), 3u);
    EXPECT_EQ(journaledBefore, changedBefore);
    EXPECT_EQ(journaledAfter, changedAfter);
}

// Test names may hold only letters, digits and underscores, so the type itself cannot serve as
// one. The first letter decides, so another type not starting with D would also be called Numeric
// and clash.
INSTANTIATE_TEST_SUITE_P(PriceColumns, JournalWindowTest, ::testing::Values("DOUBLE PRECISION", "NUMERIC(15,2)"),
                         [](const auto& info) { return std::string(info.param[0] == 'D' ? "Double" : "Numeric"); });

using RepeatGuardWindowTest = JournalWindowTest;

TEST_P(RepeatGuardWindowTest, TheSameChangeAgainAsksAndNoChangesNothing)
{
    ASSERT_EQ(execute().firstLine(), "Update Completed");
    const journal::JournalInfo first = journals().at(0);
    const auto afterFirst = prices();

    // No (also Enter, Escape or closing the box): nothing changes, nothing stays connected.
    const ShownBox asked = execute();
    // No answer was queued, and the test view then answers No, which makes the question the last
    // box. The opening confirmation is recorded under another kind, so it does not count as a
    // Question.
    EXPECT_EQ(asked.kind, ShownBox::Question);
    EXPECT_EQ(asked.text, "These prices were already changed from 6% to 7% for tax code 1 on " +
                                                 journal::displayTime(first.committedAt) + " (3 prices). Change them again?");
    EXPECT_EQ(prices(), afterFirst);
    EXPECT_FALSE(flow->dbVuraDezter.connected());
    EXPECT_EQ(journals().size(), 1u);

    // Yes: as any other pass.
    view.questionAnswers = {window::Answer::Yes};
    EXPECT_EQ(execute().firstLine(), "Update Completed");
    EXPECT_NE(prices(), afterFirst);
    EXPECT_EQ(journals().size(), 2u);
}

TEST_P(RepeatGuardWindowTest, AnotherChangeOrARevertedOneDoesNotAsk)
{
    ASSERT_EQ(execute().firstLine(), "Update Completed");
    view.entries[Entry::NewRate] = "8";
    EXPECT_EQ(execute().firstLine(), "Update Completed") << "another new rate";
    view.taxCode = 1;
    EXPECT_EQ(execute().firstLine(), "Update Completed") << "another tax code";

    // Undo the 6 % -> 8 % pass; then it may run again without a question.
    view.taxCode = 0;
    // Three journals exist by now: 6 to 7 and 6 to 8 for tax code 1, then 6 to 8 for tax code 2.
    // The loop picks the second alone. The third pass touched only code 2001, so the prices to be
    // undone are still as the second pass left them.
    firebird::DatabaseSession session;
    session.connect(db.connectionParams());
    for (const journal::JournalInfo& journal : journals())
        if (journal.change.newRate == 8 && journal.change.taxCode == "1")
            journal::revertJournal(journal::checkRevertable(journal.file, session), session);
    session.disconnect();
    EXPECT_EQ(execute().firstLine(), "Update Completed");
    // This covers the last click only. In the earlier ones a question would have been declined and
    // become the last box, failing the "Update Completed" checks.
    for (const ShownBox& box : view.shown) EXPECT_NE(box.kind, ShownBox::Question);
}

// The journal says the change was made; the database decides whether it
// still is: a mix of new and old prices is asked about (No changes nothing),
// old prices only let the change be made again, saying so.
TEST_P(RepeatGuardWindowTest, TheDatabaseDecidesWhetherTheChangeIsStillThere)
{
    ASSERT_EQ(execute().firstLine(), "Update Completed");
    const journal::JournalInfo first = journals().at(0);
    const auto afterFirst = prices();
    // Puts one of the three changed prices back to its starting value, which gives the 2 new and 1
    // old in the message below.
    db.execute("UPDATE MAS_PLU SET M_Price = 10.60 WHERE M_CODE = '1001'");
    const auto mixed = prices();

    const ShownBox asked = execute();
    EXPECT_EQ(asked.kind, ShownBox::Question);
    EXPECT_EQ(asked.text, "These prices were changed from 6% to 7% for tax code 1 on " +
                                                 journal::displayTime(first.committedAt) +
                                                 " (3 prices), but the database holds the new prices on 2 and the old "
                                                 "prices on 1 of 3 prices looked at. Change them again?");
    EXPECT_EQ(prices(), mixed);
    EXPECT_EQ(journals().size(), 1u);

    // With these two also put back, all three prices are the old ones, so the pass runs without
    // asking and ends at the same prices as the first time.
    db.execute("UPDATE MAS_PLU SET M_Price = 5.00 WHERE M_CODE = '1002'");
    db.execute("UPDATE MAS_DEPARTMENT SET M_Price = 2.12 WHERE M_CODE = '5'");
    ASSERT_EQ(execute().firstLine(), "Update Completed");
    // The note comes just before the completion box; with fewer than two boxes the index below
    // would wrap around.
    ASSERT_GE(view.shown.size(), 2u);
    EXPECT_EQ(view.shown[view.shown.size() - 2],
              (ShownBox{ShownBox::Information,
                        "The journal of " + journal::displayTime(first.committedAt) + " (" +
                                               first.file.filename().string() +
                                               ") says applied, but the database holds the old prices: applying."}));
    EXPECT_EQ(prices(), afterFirst);
    for (const ShownBox& box : view.shown) EXPECT_NE(box.kind, ShownBox::Question);
}

// The journal saved again by a spreadsheet with ';' and decimal commas still
// shows the change; a journal of the folder that cannot be read stops it,
// saying which, while a file not named as journals are does not.
TEST_P(RepeatGuardWindowTest, ASemicolonSaveStillAsksAndAnUnreadableJournalStopsTheChange)
{
    ASSERT_EQ(execute().firstLine(), "Update Completed");
    const journal::JournalInfo first = journals().at(0);
    const auto afterFirst = prices();
    std::ostringstream text;
    // The whole journal is read before the next statement opens the same file for writing, which
    // empties it. Both streams are temporaries, closed at the end of their statements, so the next
    // click finds the file complete.
    text << std::ifstream(first.file, std::ios::binary).rdbuf();
    std::ofstream(first.file, std::ios::binary) << test_support::savedWithDecimalCommas(text.str());
    const std::string asked = "These prices were already changed from 6% to 7% for tax code 1 on " +
                              journal::displayTime(first.committedAt) + " (3 prices). Change them again?";
    EXPECT_EQ(execute(), (ShownBox{ShownBox::Question, asked}));

    // The name has the form of a journal's, so its unreadable content stops the change, whereas
    // notes.csv beside it is passed over.
    const std::string damaged = "pass-20261214-210311-042-4242.csv";
    settings.write("journal/" + damaged, "saved over by something else\r\n");
    settings.write("journal/notes.csv", "not a journal\r\n");
    EXPECT_EQ(execute(), (ShownBox{ShownBox::Information,
                                   "Cannot tell whether this change was made: " + damaged + " cannot be read (" +
                                       (settings / "journal" / damaged).string() +
                                       " is not a price journal); move or mend it. Nothing was changed."}));
    for (const ShownBox& box : view.shown) EXPECT_NE(box.kind, ShownBox::Question);
    EXPECT_EQ(prices(), afterFirst);
    EXPECT_FALSE(flow->dbVuraDezter.connected());
    EXPECT_EQ(journals().size(), 1u);

    std::filesystem::remove(settings / "journal" / damaged);
    EXPECT_EQ(execute(), (ShownBox{ShownBox::Question, asked}));
    EXPECT_EQ(prices(), afterFirst);
}

// Another program makes the same change from the same journal folder right
// now: the window says so and changes nothing.
TEST_P(RepeatGuardWindowTest, AChangeBeingMadeRightNowIsNotMadeAgain)
{
    const auto before = prices();
    firebird::DatabaseSession other;
    other.connect(db.connectionParams());
    journal::JournalInfo change;
    change.database = db.path().string();
    // Fills in the database's identity, from which the lock's key is derived below, so it has to
    // come first.
    journal::identifyDatabase(change, other, change.database);
    change.change = {6, 7, "1"};
    change.program = "update-selling-price apply";
    // An optional, so that the test can end the other program's pass at a chosen moment by
    // destroying the writer.
    std::optional<journal::JournalWriter> running;
    journal::JournalLock lock(settings / "journal", journal::databaseKey(change));
    running.emplace(settings / "journal", change);
    // The lock is held only while the journal is created. At the click below it is free, and the
    // open, uncommitted journal is what shows the change to be running.
    lock.unlock();

    const ShownBox shown = execute();
    EXPECT_EQ(shown.kind, ShownBox::Information);
    EXPECT_EQ(shown.text, "These prices are being changed from 6% to 7% for tax code 1 right now, "
                                                 "since " + journal::displayTime(running->info().started) +
                                                 ", by update-selling-price apply (process " +
                                                 std::to_string(::getpid()) + " on " + running->info().host +
                                                 "). Nothing was changed.");
    EXPECT_EQ(prices(), before);
    EXPECT_FALSE(flow->dbVuraDezter.connected());

    running.reset();  // that program ended without its commit
    EXPECT_EQ(execute().firstLine(), "Update Completed");
}

// The alias shares the fixture but gives a suite name of its own, which needs its own
// instantiation; these tests run with the floating column only.
INSTANTIATE_TEST_SUITE_P(PriceColumns, RepeatGuardWindowTest, ::testing::Values("DOUBLE PRECISION"));

using JournalFolderBlockedTest = JournalWindowTest;

TEST_P(JournalFolderBlockedTest, NoPriceChangesWithoutAJournalAndTheOperatorIsToldWhy)
{
    // A plain file takes the folder's name, so the folder cannot be created and no journal can be
    // started.
    settings.write("journal", "a file where the journal folder belongs");
    const auto before = prices();
    const ShownBox shown = execute();
    EXPECT_EQ(shown.kind, ShownBox::Failure);
    EXPECT_TRUE(contains(shown.text, "journal")) << shown.text;
    EXPECT_TRUE(contains(shown.text, (settings / "journal").string())) << shown.text;
    EXPECT_TRUE(shown.text.ends_with("\nNo selling price was changed.")) << shown.text;
    EXPECT_EQ(prices(), before);
    EXPECT_FALSE(flow->dbVuraDezter.connected());
}

INSTANTIATE_TEST_SUITE_P(PriceColumns, JournalFolderBlockedTest, ::testing::Values("DOUBLE PRECISION"));

} // namespace
