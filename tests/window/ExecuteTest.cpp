// "Execute" through the window's flow, on a real database: the order of
// confirmation, validation, saving and connecting, the messages the operator
// sees, and what is left behind when the pass completes, fails or is stopped.
#include "TableCaptions.h"
#include "TestView.h"
#include "settings/Settings.h"
#include "window/WindowFlow.h"
#include "journal/JournalFolder.h"
#include "support/OtherPass.h"
#include "support/TempDatabase.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using test_support::TempDatabase;
using window::Entry;

const std::string confirmText = "Are you sure you want to proceed the update ?";

class ExecuteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test_support::putWorkedExample(db);
        flow = std::make_unique<window::WindowFlow>(view, settings.path().string());
        flow->formCreate();
        enterTheChange();
    }

    // The worked example's change: 6 % -> 7 % for tax code 1.
    void enterTheChange()
    {
        view.entries[Entry::DbPath] = db.folder().string();
        view.entries[Entry::OldRate] = "6";
        view.entries[Entry::NewRate] = "7";
        view.taxCode = 0;
    }

    std::vector<std::vector<std::string>> prices()
    {
        auto all = db.rows("SELECT M_CODE, M_Price FROM MAS_DEPARTMENT");
        for (const char* table : {"MAS_PLU", "MAS_SCAN_PLU"}) {
            auto more = db.rows(std::string("SELECT M_CODE, M_Price FROM ") + table + " ORDER BY M_CODE");
            all.insert(all.end(), more.begin(), more.end());
        }
        return all;
    }

    bool settingsSaved() const { return std::filesystem::exists(settings / "Update.ini"); }

    TempDatabase db;
    TempFolder settings;
    TestView view;
    std::unique_ptr<window::WindowFlow> flow;
};

TEST_F(ExecuteTest, CompletedPassResetsOnlyAfterTheCompletionBoxIsClosed)
{
    view.onShow = [&](const ShownBox& box) {
        if (box.firstLine() != "Update Completed") return;
        EXPECT_EQ(view.tableLabel, "MAS_SCAN_PLU");
        EXPECT_EQ(view.progress, view.progressMaximum);
        EXPECT_EQ(view.progressMaximum, 1);
    };
    flow->btnExecuteClick();
    EXPECT_EQ(view.firstLines(), (std::vector<std::string>{confirmText, "Update Completed"}));
    EXPECT_EQ(view.shown.at(0).kind, ShownBox::Confirm);
    EXPECT_EQ(prices(), (std::vector<std::vector<std::string>>{
                            {"5", "2.14"}, {"1001", "10.7"}, {"1002", "5.029"}, {"4000000000001", "1.07"}}));
    EXPECT_EQ(view.progress, 0);
    EXPECT_EQ(view.tableLabel, "");
    EXPECT_FALSE(flow->dbVuraDezter.connected());
    EXPECT_TRUE(settingsSaved());
}

TEST_F(ExecuteTest, AnsweringNoSavesAndConnectsNothing)
{
    view.confirmAnswers = {window::Answer::No};
    const auto before = prices();
    flow->btnExecuteClick();
    EXPECT_EQ(view.firstLines(), std::vector<std::string>{confirmText});
    EXPECT_FALSE(settingsSaved());
    EXPECT_FALSE(flow->dbVuraDezter.connected());
    EXPECT_EQ(prices(), before);
}

TEST_F(ExecuteTest, ClosingTheConfirmationGoesOnLikeYes)
{
    view.confirmAnswers = {window::Answer::Closed};
    flow->btnExecuteClick();
    EXPECT_EQ(view.shown.back().firstLine(), "Update Completed");
}

TEST_F(ExecuteTest, FailedValidationShowsEveryMessageAndSavesNothing)
{
    view.entries[Entry::DbPath] = (settings / "nowhere").string();
    view.entries[Entry::OldRate] = "";
    view.entries[Entry::NewRate] = "6.5";
    flow->btnExecuteClick();
    EXPECT_EQ(view.firstLines(), (std::vector<std::string>{confirmText, "VURADEZ.GDB not found in mention path",
                                            "Please input old rate", "New rate must be in number"}));
    EXPECT_FALSE(settingsSaved());
    EXPECT_FALSE(flow->dbVuraDezter.connected());
}

TEST_F(ExecuteTest, ConnectionFailureIsShownAfterTheEntriesWereSaved)
{
    TempFolder notADatabase;
    notADatabase.write("VURADEZ.GDB", "this is no database");
    view.entries[Entry::DbPath] = notADatabase.path().string();
    flow->btnExecuteClick();
    ASSERT_EQ(view.shown.size(), 2u);
    EXPECT_EQ(view.shown[1].kind, ShownBox::Information);
    EXPECT_TRUE(view.shown[1].text.starts_with("Database connection failed, with message : "))
        << view.shown[1].text;
    EXPECT_GT(view.shown[1].text.size(), std::string("Database connection failed, with message : ").size());
    EXPECT_TRUE(settingsSaved());
    EXPECT_FALSE(flow->dbVuraDezter.connected());
}

TEST_F(ExecuteTest, FailuresAfterConnectingChangeNothingAndSaySo)
{
    db.executeScript("SET TERM ^ ;\n"
                     "CREATE EXCEPTION PRICE_LOCKED 'price is locked' ^\n"
                     "GRANT USAGE ON EXCEPTION PRICE_LOCKED TO PUBLIC ^\n"
                     "CREATE TRIGGER PLU_GUARD FOR MAS_PLU BEFORE UPDATE AS BEGIN\n"
                     "  IF (OLD.M_CODE = '1002') THEN EXCEPTION PRICE_LOCKED;\n"
                     "END ^\n"
                     "SET TERM ; ^\n");
    const auto before = prices();

    flow->btnExecuteClick();
    ASSERT_EQ(view.shown.size(), 2u);
    const std::string updateFailed = view.shown[1].text;
    EXPECT_EQ(view.shown[1].kind, ShownBox::Information);
    EXPECT_TRUE(updateFailed.starts_with("Selling Price update failed, with message : ")) << updateFailed;
    EXPECT_TRUE(contains(updateFailed, "price is locked")) << updateFailed;
    EXPECT_TRUE(updateFailed.ends_with("\nNo selling price was changed."));
    EXPECT_EQ(prices(), before);  // the department and the first PLU are back too
    EXPECT_FALSE(flow->dbVuraDezter.connected());
    EXPECT_EQ(view.tableLabel, "MAS_PLU");  // left as the failure found it

    view.shown.clear();
    view.entries[Entry::OldRate] = "2147483648";  // digits only, so it passes validation
    flow->btnExecuteClick();
    EXPECT_EQ(view.shown.back(),
              (ShownBox{ShownBox::Failure, "'2147483648' is not a valid integer value.\nNo selling price was changed."}));
    EXPECT_EQ(prices(), before);
}

TEST_F(ExecuteTest, ClosingDuringThePassStopsItChangesNothingAndEndsTheWindow)
{
    const auto before = prices();
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Close button", [&] { flow->btnCloseClick(); }},
        {"title bar", [&] { EXPECT_FALSE(flow->closeRequested()); }},
    };
    for (const auto& [way, closeIt] : ways) {
        SCOPED_TRACE(way);
        view.shown.clear();
        view.closed = false;
        int executeClicks = 0;
        // Both come from the event handling the pass does as its first table starts.
        view.onEvents = [&] {
            if (executeClicks++ > 0) return;
            flow->btnExecuteClick();  // ignored: a pass is running
            closeIt();
            EXPECT_FALSE(view.closed);  // not before the pass has rolled back
        };
        flow->btnExecuteClick();
        view.onEvents = nullptr;
        EXPECT_EQ(executeClicks, 1);
        EXPECT_EQ(view.firstLines(), std::vector<std::string>{confirmText});
        EXPECT_EQ(prices(), before);
        EXPECT_TRUE(view.closed);
        EXPECT_FALSE(flow->dbVuraDezter.connected());
        EXPECT_FALSE(flow->passRunning());
    }
}

// Close while the pass reads (after its first table) or writes (after the
// department was written, and is held by the pass): nothing changes, and a
// pass that committed on Close would show here.
TEST_F(ExecuteTest, ClosingWhileReadingOrWritingChangesNothing)
{
    firebird::DatabaseSession other;
    other.connect(db.connectionParams());
    auto departmentHeld = [&] { return test_support::rowHeld(other, "UPDATE MAS_DEPARTMENT SET M_NAME = 'x'"); };
    const auto before = prices();
    const std::pair<const char*, int> moments[] = {{"after the first table was read", 2},
                                                   {"after the first rows were written", 5}};
    for (const auto& [moment, caption] : moments) {
        SCOPED_TRACE(moment);
        view.shown.clear();
        TableCaptions closeThen(view, caption, [&, caption = caption] {
            if (caption == 5) {
                EXPECT_TRUE(departmentHeld()) << "nothing written yet";
            }
            flow->btnCloseClick();
        });
        flow->btnExecuteClick();
        EXPECT_EQ(closeThen.seen(), caption);
        EXPECT_EQ(view.firstLines(), std::vector<std::string>{confirmText});
        EXPECT_EQ(prices(), before);
        EXPECT_FALSE(departmentHeld());
        EXPECT_TRUE(view.closed);
        EXPECT_FALSE(flow->dbVuraDezter.connected());
    }
}

// The window's pass beside another pass of the same change from its own
// journal folder (another back-office PC, or apply), in process: a till holds
// the last row, so the other pass has written the rest and waits there; the
// window reads its view, and the till lets go once the window writes. Every
// price ends changed once; the window says what it found.
TEST_F(ExecuteTest, BesideAnotherPassTheWindowSaysTheChangeWasMadeAndChangesEachPriceOnce)
{
    struct Case {
        const char* name;
        bool rowOnlyTheWindowSees;  // committed after the other pass's view was taken
        std::string shown;  // the whole text, up to the journal's name
    };
    const Case cases[] = {
        {"whole change", false,
         "These prices already had this change, made by another update (4 prices). Nothing was changed."},
        {"all but one row", true,
         "Update Completed\nMAS_DEPARTMENT: 0 prices changed\nMAS_PLU: 1 price changed\nMAS_SCAN_PLU: 0 prices "
         "changed\n4 prices already had this change, made by another update\nJournal: "},
    };
    TempFolder otherJournals;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::putWorkedExample(db);
        view.shown.clear();
        test_support::HeldOtherPass other(db, otherJournals.path(), "BVTTOY");
        ASSERT_TRUE(other.waiting());
        if (c.rowOnlyTheWindowSees)
            db.execute("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', '1003', 10.60, '00000001')");

        TableCaptions writing(view, 4, [&] { other.letGo(); });
        flow->btnExecuteClick();
        ASSERT_EQ(other.finish().failure, "");
        EXPECT_EQ(writing.seen(), 6);

        ASSERT_EQ(view.shown.size(), 2u);
        EXPECT_EQ(view.shown[1].kind, ShownBox::Information);
        EXPECT_EQ(view.shown[1].text.rfind(c.shown, 0), 0u) << view.shown[1].text;
        std::vector<std::vector<std::string>> expected = {
            {"5", "2.14"}, {"1001", "10.7"}, {"1002", "5.029"}, {"4000000000001", "1.07"}};
        if (c.rowOnlyTheWindowSees) expected.insert(expected.begin() + 3, {"1003", "10.7"});
        EXPECT_EQ(prices(), expected);
        EXPECT_EQ(other.finish().report.changedTotal(), 4);
    }
}

// The change is read once when it is confirmed: nothing done in the window
// during the pass changes what the pass matches, saves or records; the
// entries are locked from the confirmation to every end of the pass.
using window::Control;
const Control lockedDuringPass[] = {Control::DbPath,   Control::Browse,  Control::OldRate,     Control::NewRate,
                                    Control::TaxCode, Control::XjSeries, Control::Execute, Control::SaveSetting,
                                    Control::Undo};

// Tax code 2 at character 8, and tax code 1 at character 13 (XJ series),
// beside the worked example: rows a pass of another change would match.
class LockedEntriesTest : public ExecuteTest {
protected:
    void SetUp() override
    {
        ExecuteTest::SetUp();
        db.execute("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', '2001', 5.00, '00000002')");
        db.execute(
            "INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', '3001', 5.00, '0000000200001')");
    }

    bool allUnlocked() const
    {
        for (Control c : lockedDuringPass)
            if (!view.isEnabled(c)) return false;
        return view.isEnabled(Control::Close) && !view.keyboardParked && !view.disabledWithKeysFree;
    }
    bool lockedButClose() const
    {
        for (Control c : lockedDuringPass)
            if (view.isEnabled(c)) return false;
        return view.isEnabled(Control::Close) && view.keyboardParked && !view.disabledWithKeysFree;
    }
};

TEST_F(LockedEntriesTest, ThePassMakesTheConfirmedChangeWhateverTheWindowDoesMeanwhile)
{
    int turns = 0;
    view.onEvents = [&] {
        if (++turns != 1) return;  // as the first table is read
        EXPECT_EQ(view.tableLabel, "MAS_DEPARTMENT");
        EXPECT_TRUE(lockedButClose());
        EXPECT_TRUE(flow->passRunning());
        view.taxCode = 1;
        view.xj = true;
        view.entries[Entry::NewRate] = "8";
        view.entries[Entry::DbPath] = "/nowhere";
        view.folders = {std::string("/elsewhere")};
        // A face may deliver these although they are disabled: all ignored.
        flow->Button1Click();
        flow->btnBrowseClick();
        flow->btnExecuteClick();
    };
    flow->btnExecuteClick();
    EXPECT_GT(turns, 1);
    EXPECT_EQ(view.firstLines(), (std::vector<std::string>{confirmText, "Update Completed"}));
    EXPECT_EQ(prices(), (std::vector<std::vector<std::string>>{{"5", "2.14"},
                                                               {"1001", "10.7"},
                                                               {"1002", "5.029"},
                                                               {"2001", "5"},
                                                               {"3001", "5"},
                                                               {"4000000000001", "1.07"}}));
    const auto journals = journal::listJournals(settings / "journal").journals;
    ASSERT_EQ(journals.size(), 1u);
    const journal::Journal journal = journal::readJournal(journals[0].file);
    EXPECT_EQ(journal.info.change, (pricing::RateChange{6, 7, "1", false}));
    EXPECT_EQ(journal.info.state, journal::JournalState::Committed);
    std::vector<std::string> codes;
    for (const journal::JournalRow& row : journal.rows) codes.push_back(row.code);
    EXPECT_EQ(codes, (std::vector<std::string>{"5", "1001", "1002", "4000000000001"}));
    // Saved as confirmed, before the pass.
    const settings::Entries saved = settings::Settings(flow->iniFileName()).read();
    EXPECT_EQ(saved.dbPath, db.folder().string());
    EXPECT_EQ(saved.newRate, "7");
    EXPECT_EQ(saved.taxCodeIndex, 0);
    EXPECT_FALSE(saved.xjSeries);
    EXPECT_TRUE(allUnlocked());
    EXPECT_FALSE(view.closed);
}

TEST_F(LockedEntriesTest, TheEntriesAreLockedFromTheConfirmationAndUnlockedAfterEveryEnd)
{
    struct End {
        const char* name;
        std::function<void()> arrange;
        std::string lastBoxStart;
    };
    TempFolder notADatabase;
    notADatabase.write("VURADEZ.GDB", "this is no database");
    // In this order: the repeat question needs the completed pass before it.
    const End ends[] = {
        {"validation failed", [&] { view.entries[Entry::OldRate] = "x"; }, "Old rate must be in number"},
        {"connection failed", [&] { view.entries[Entry::DbPath] = notADatabase.path().string(); },
         "Database connection failed, with message : "},
        {"pass failed", [&] { view.entries[Entry::OldRate] = "2147483648"; }, "'2147483648' is not a valid integer"},
        {"completed", [] {}, "Update Completed"},
        {"repeat declined", [] {}, "These prices were already changed"},
        {"stopped by Close",
         [&] {
             view.questionAnswers = {window::Answer::Yes};
             view.onEvents = [&] { flow->btnCloseClick(); };
         },
         "These prices were already changed"},
    };
    for (const End& end : ends) {
        SCOPED_TRACE(end.name);
        enterTheChange();
        view.shown.clear();
        view.onEvents = nullptr;
        view.onShow = [&](const ShownBox& box) {
            if (box.kind != ShownBox::Confirm) {
                EXPECT_TRUE(lockedButClose()) << box.text;
            }
        };
        end.arrange();
        flow->btnExecuteClick();
        ASSERT_FALSE(view.shown.empty());
        EXPECT_EQ(view.shown.back().text.rfind(end.lastBoxStart, 0), 0u) << view.shown.back().text;
        EXPECT_TRUE(allUnlocked());
        EXPECT_FALSE(flow->passRunning());
        EXPECT_FALSE(flow->dbVuraDezter.connected());
    }
    EXPECT_TRUE(view.closed);  // the last, once its pass had rolled back
}

} // namespace
