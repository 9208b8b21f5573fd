// "Execute" through the window's flow, with a test screen and a real
// database: the change is read once when it is confirmed, and nothing done
// in the window during the pass changes what the pass matches, saves or
// records; the entries are locked from the confirmation to every end.
#include "TestView.h"
#include "journal/JournalFolder.h"
#include "settings/Settings.h"
#include "support/OtherPass.h"
#include "support/TempDatabase.h"
#include "support/TempFolder.h"
#include "window/WindowFlow.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using test_support::TempDatabase;
using window::Control;
using window::Entry;

const std::string confirmText = "Are you sure you want to proceed the update ?";
const Control lockedDuringPass[] = {Control::DbPath,   Control::Browse,  Control::OldRate,    Control::NewRate,
                                    Control::TaxCode, Control::XjSeries, Control::Execute, Control::SaveSetting};

class FlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test_support::putWorkedExample(db);
        // Tax code 2 at character 8, and tax code 1 at character 13 (XJ series).
        db.execute("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', '2001', 5.00, '00000002')");
        db.execute(
            "INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', '3001', 5.00, '0000000200001')");
        flow.formCreate();
        enterTheChange();
    }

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

    bool allUnlocked() const
    {
        for (Control c : lockedDuringPass)
            if (!view.isEnabled(c)) return false;
        return view.isEnabled(Control::Close);
    }
    bool lockedButClose() const
    {
        for (Control c : lockedDuringPass)
            if (view.isEnabled(c)) return false;
        return view.isEnabled(Control::Close);
    }

    TempDatabase db;
    TempFolder settings;
    TestView view;
    window::WindowFlow flow{view, settings.path().string()};
};

TEST_F(FlowTest, ThePassMakesTheConfirmedChangeWhateverTheWindowDoesMeanwhile)
{
    int turns = 0;
    view.onEvents = [&] {
        if (++turns != 1) return;  // as the first table is read
        EXPECT_EQ(view.tableLabel, "MAS_DEPARTMENT");
        EXPECT_TRUE(lockedButClose());
        EXPECT_TRUE(flow.passRunning());
        view.taxCode = 1;
        view.xj = true;
        view.entries[Entry::NewRate] = "8";
        view.entries[Entry::DbPath] = "/nowhere";
        view.folders = {std::string("/elsewhere")};
        // A face may deliver these although they are disabled: all ignored.
        flow.Button1Click();
        flow.btnBrowseClick();
        flow.btnExecuteClick();
    };
    flow.btnExecuteClick();
    EXPECT_GT(turns, 1);
    EXPECT_EQ(view.texts(), (std::vector<std::string>{confirmText, "Update Completed"}));
    EXPECT_EQ(prices(), (std::vector<std::vector<std::string>>{{"5", "2.14"},
                                                               {"1001", "10.7"},
                                                               {"1002", "5.029"},
                                                               {"2001", "5"},
                                                               {"3001", "5"},
                                                               {"4000000000001", "1.07"}}));
    const auto journals = journal::listJournals(settings / "journal").journals;
    ASSERT_EQ(journals.size(), 1u);
    const journal::Journal journal = journal::readJournal(journals[0].file);
    EXPECT_EQ(journal.info.taxCode, "1");
    EXPECT_FALSE(journal.info.xjSeries);
    EXPECT_EQ(journal.info.oldRate, 6);
    EXPECT_EQ(journal.info.newRate, 7);
    EXPECT_EQ(journal.info.state, journal::JournalState::Committed);
    std::vector<std::string> codes;
    for (const journal::JournalRow& row : journal.rows) codes.push_back(row.code);
    EXPECT_EQ(codes, (std::vector<std::string>{"5", "1001", "1002", "4000000000001"}));
    // Saved as confirmed, before the pass.
    const settings::Entries saved = settings::Settings(flow.iniFileName()).read();
    EXPECT_EQ(saved.dbPath, db.folder().string());
    EXPECT_EQ(saved.newRate, "7");
    EXPECT_EQ(saved.taxCodeIndex, 0);
    EXPECT_FALSE(saved.xjSeries);
    EXPECT_TRUE(allUnlocked());
    EXPECT_FALSE(view.closed);
}

TEST_F(FlowTest, TheEntriesAreLockedFromTheConfirmationAndUnlockedAfterEveryEnd)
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
             view.onEvents = [&] { flow.btnCloseClick(); };
         },
         "These prices were already changed"},
    };
    for (const End& end : ends) {
        SCOPED_TRACE(end.name);
        enterTheChange();
        view.shown.clear();
        view.onEvents = nullptr;
        view.onShow = [&](const ShownBox& box) {
            if (box.text != confirmText) {
                EXPECT_TRUE(lockedButClose()) << box.text;
            }
        };
        end.arrange();
        flow.btnExecuteClick();
        ASSERT_FALSE(view.shown.empty());
        EXPECT_EQ(view.shown.back().text.rfind(end.lastBoxStart, 0), 0u) << view.shown.back().text;
        EXPECT_TRUE(allUnlocked());
        EXPECT_FALSE(flow.passRunning());
        EXPECT_FALSE(flow.dbVuraDezter.connected());
    }
    EXPECT_TRUE(view.closed);  // the last, once its pass had rolled back
}

// Close, or the title bar's close box, during the pass: it stops after the
// current row, everything is rolled back, and only then is the window closed.
TEST_F(FlowTest, ClosingDuringThePassStopsItAndClosesOnceItHasRolledBack)
{
    const auto before = prices();
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Close", [&] { flow.btnCloseClick(); }},
        {"title bar", [&] { EXPECT_FALSE(flow.closeRequested()); }},
    };
    for (const auto& [way, closeIt] : ways) {
        SCOPED_TRACE(way);
        view.closed = false;
        view.shown.clear();
        view.onEvents = [&] {
            closeIt();
            EXPECT_FALSE(view.closed);  // not before the pass has rolled back
        };
        flow.btnExecuteClick();
        EXPECT_TRUE(view.closed);
        EXPECT_EQ(view.texts(), std::vector<std::string>{confirmText});
        EXPECT_EQ(prices(), before);
        EXPECT_FALSE(flow.dbVuraDezter.connected());
        EXPECT_TRUE(journal::listJournals(settings / "journal").journals.at(0).state ==
                    journal::JournalState::RolledBack);
    }
    view.onEvents = nullptr;
    EXPECT_TRUE(flow.closeRequested());  // no pass: at once
}

} // namespace
