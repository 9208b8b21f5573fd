// "Execute" from the window, offscreen, on a real database: the order of
// confirmation, validation, saving and connecting, the messages the operator
// sees, and what is left behind when the pass completes, fails or is stopped.
#include "LabelWatcher.h"
#include "ScriptedDialogs.h"
#include "app/Update_TaxRate_SPrice.h"
#include "journal/JournalFolder.h"
#include "support/OtherPass.h"
#include "support/TempDatabase.h"
#include "support/TempFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <thread>

namespace {

using test_support::TempDatabase;

const QString confirmText = "Are you sure you want to proceed the update ?";

// Gives each test its own database with the worked example, a settings folder and a window filled
// in for a change from 6 % to 7 % on the first tax code. Boxes go to the scripted dialogs, which
// record and answer them, so a click runs through without an operator.
class ExecuteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test_support::putWorkedExample(db);
        window = std::make_unique<Tfrm_Vorn>(QString::fromStdString(settings.path().string()), &dialogs);
        window->edDBPath->setText(QString::fromStdString(db.folder().string()));
        window->edOldRate->setText("6");
        window->edNewRate->setText("7");
        window->cboTaxCode->setCurrentIndex(0);
    }

    // Lists the department first, then each PLU table by code, so the result can be compared with
    // literal lists. The department select has no ORDER BY, which is enough while that table holds
    // one row.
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
    ScriptedDialogs dialogs;
    // Declared last, so it is destroyed before the dialogs whose address it was given.
    std::unique_ptr<Tfrm_Vorn> window;
};

TEST_F(ExecuteTest, CompletedPassResetsOnlyAfterTheCompletionBoxIsClosed)
{
    // Runs while a box is up, so it sees the label and the bar before they are reset. The
    // confirmation comes through here too and is skipped.
    dialogs.onShow = [&](const ShownBox& box) {
        if (box.text != "Update Completed") return;
        EXPECT_EQ(window->lblTable->text(), "MAS_SCAN_PLU");
        EXPECT_EQ(window->ProgressBar1->value(), window->ProgressBar1->maximum());
        EXPECT_EQ(window->ProgressBar1->maximum(), 1);
    };
    window->btnExecute->click();
    EXPECT_EQ(dialogs.shown, (std::vector<ShownBox>{{ShownBox::Confirm, confirmText},
                                                    {ShownBox::Information, "Update Completed"}}));
    // Each price is a net amount plus 7 %: 2 gives 2.14, 10 gives 10.7, 4.7 gives 5.029 and 1
    // gives 1.07.
    EXPECT_EQ(prices(), (std::vector<std::vector<std::string>>{
                            {"5", "2.14"}, {"1001", "10.7"}, {"1002", "5.029"}, {"4000000000001", "1.07"}}));
    EXPECT_EQ(window->ProgressBar1->value(), 0);
    EXPECT_EQ(window->lblTable->text(), "");
    EXPECT_FALSE(window->dbVuraDezter.connected());
    EXPECT_TRUE(settingsSaved());
}

TEST_F(ExecuteTest, AnsweringNoSavesAndConnectsNothing)
{
    dialogs.confirmAnswers = {app::Dialogs::Answer::No};
    const auto before = prices();
    window->btnExecute->click();
    EXPECT_EQ(dialogs.shown, (std::vector<ShownBox>{{ShownBox::Confirm, confirmText}}));
    EXPECT_FALSE(settingsSaved());
    EXPECT_FALSE(window->dbVuraDezter.connected());
    EXPECT_EQ(prices(), before);
}

TEST_F(ExecuteTest, ClosingTheConfirmationGoesOnLikeYes)
{
    dialogs.confirmAnswers = {app::Dialogs::Answer::Closed};
    window->btnExecute->click();
    EXPECT_EQ(dialogs.shown.back(), (ShownBox{ShownBox::Information, "Update Completed"}));
}

TEST_F(ExecuteTest, FailedValidationShowsEveryMessageAndSavesNothing)
{
    // Three entries that each fail one check: a folder that does not exist, an empty old rate and
    // a new rate with a point in it. The empty rate draws one message, not two, because empty text
    // passes the digit check.
    window->edDBPath->setText(QString::fromStdString((settings / "nowhere").string()));
    window->edOldRate->setText("");
    window->edNewRate->setText("6.5");
    window->btnExecute->click();
    EXPECT_EQ(dialogs.texts(), (QStringList{confirmText, "VURADEZ.GDB not found in mention path",
                                            "Please input old rate", "New rate must be in number"}));
    EXPECT_FALSE(settingsSaved());
    EXPECT_FALSE(window->dbVuraDezter.connected());
}

TEST_F(ExecuteTest, ConnectionFailureIsShownAfterTheEntriesWereSaved)
{
    TempFolder notADatabase;
    // A regular file of the right name gets past validation, so the failure comes only at
    // connecting, after the entries were saved.
    notADatabase.write("VURADEZ.GDB", "this is no database");
    window->edDBPath->setText(QString::fromStdString(notADatabase.path().string()));
    window->btnExecute->click();
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].kind, ShownBox::Information);
    EXPECT_TRUE(dialogs.shown[1].text.startsWith("Database connection failed, with message : "))
        << dialogs.shown[1].text.toStdString();
    // Longer than the prefix alone: some reason must follow, whatever its wording.
    EXPECT_GT(dialogs.shown[1].text.size(), QString("Database connection failed, with message : ").size());
    EXPECT_TRUE(settingsSaved());
    EXPECT_FALSE(window->dbVuraDezter.connected());
}

TEST_F(ExecuteTest, FailuresAfterConnectingChangeNothingAndSaySo)
{
    // The trigger refuses only PLU 1002, so the pass fails partway through its writes and
    // unchanged prices prove a rollback. SET TERM makes ^ end a statement, because the trigger
    // body has semicolons of its own.
    db.executeScript("SET TERM ^ ;\n"
                     "CREATE EXCEPTION PRICE_LOCKED 'price is locked' ^\n"
                     "GRANT USAGE ON EXCEPTION PRICE_LOCKED TO PUBLIC ^\n"
                     "CREATE TRIGGER PLU_GUARD FOR MAS_PLU BEFORE UPDATE AS BEGIN\n"
                     "  IF (OLD.M_CODE = '1002') THEN EXCEPTION PRICE_LOCKED;\n"
                     "END ^\n"
                     "SET TERM ; ^\n");
    const auto before = prices();

    window->btnExecute->click();
    ASSERT_EQ(dialogs.shown.size(), 2u);
    const QString updateFailed = dialogs.shown[1].text;
    EXPECT_EQ(dialogs.shown[1].kind, ShownBox::Information);
    EXPECT_TRUE(updateFailed.startsWith("Selling Price update failed, with message : ")) << updateFailed.toStdString();
    EXPECT_TRUE(updateFailed.contains("price is locked")) << updateFailed.toStdString();
    EXPECT_TRUE(updateFailed.endsWith("\nNo selling price was changed."));
    EXPECT_EQ(prices(), before);  // the department and the first PLU are back too
    EXPECT_FALSE(window->dbVuraDezter.connected());
    EXPECT_EQ(window->lblTable->text(), "MAS_PLU");  // left as the failure found it

    dialogs.shown.clear();
    window->edOldRate->setText("2147483648");  // digits only, so it passes validation
    window->btnExecute->click();
    // One more than the largest 32-bit integer, 2147483647. The trigger is still in place, so
    // getting this message instead of the earlier one shows that the rate is converted before any
    // PLU is written.
    EXPECT_EQ(dialogs.shown.back(),
              (ShownBox{ShownBox::Failure, "'2147483648' is not a valid integer value.\nNo selling price was changed."}));
    EXPECT_EQ(prices(), before);
}

TEST_F(ExecuteTest, ClosingDuringThePassStopsItChangesNothingAndEndsTheWindow)
{
    const auto before = prices();
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Close button", [&] { window->btnClose->click(); }},
        {"title bar", [&] { window->close(); }},
    };
    for (const auto& [way, closeIt] : ways) {
        SCOPED_TRACE(way);
        dialogs.shown.clear();
        window->show();
        // Counts runs of the timer's callback. Without the check for 1 below, a pass that handled
        // no events would leave the checks in the callback unmade and unnoticed.
        int executeClicks = 0;
        // Both fire from the event handling the pass does as its first table starts.
        QTimer::singleShot(0, window.get(), [&] {
            ++executeClicks;
            window->btnExecute->click();  // ignored: a pass is running
            closeIt();
            EXPECT_TRUE(window->isVisible());  // not before the pass has rolled back
        });
        window->btnExecute->click();
        EXPECT_EQ(executeClicks, 1);
        // Only the confirmation: the nested click opened no second one, and a stopped pass reports
        // neither completion nor failure.
        EXPECT_EQ(dialogs.texts(), QStringList{confirmText});
        EXPECT_EQ(prices(), before);
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(window->dbVuraDezter.connected());
        EXPECT_FALSE(window->passRunning());
    }
}

// Close while the pass reads (after its first table) or writes (after the
// department was written, and is held by the pass): nothing changes, and a
// pass that committed on Close would show here.
TEST_F(ExecuteTest, ClosingWhileReadingOrWritingChangesNothing)
{
    // A connection of its own, so that it meets the pass's uncommitted write on the department row
    // from outside.
    firebird::DatabaseSession other;
    other.connect(db.connectionParams());
    auto departmentHeld = [&] { return test_support::rowHeld(other, "UPDATE MAS_DEPARTMENT SET M_NAME = 'x'"); };
    const auto before = prices();
    // The numbers count changes of the table label. A pass names its three tables once while
    // reading (1 to 3) and again while writing (4 to 6), so 2 comes when the first table has been
    // read and 5 when the department has been written.
    const std::pair<const char*, int> moments[] = {{"after the first table was read", 2},
                                                   {"after the first rows were written", 5}};
    for (const auto& [moment, caption] : moments) {
        SCOPED_TRACE(moment);
        dialogs.shown.clear();
        window->show();
        // The init capture copies the structured binding, which a C++17 lambda cannot capture by
        // name.
        LabelWatcher closeThen(window->lblTable, caption, [&, caption = caption] {
            if (caption == 5) {
                EXPECT_TRUE(departmentHeld()) << "nothing written yet";
            }
            window->btnClose->click();
        });
        window->btnExecute->click();
        // The watcher goes on counting after its action has run, so an equal count means that the
        // pass took up no further table once it was closed.
        EXPECT_EQ(closeThen.seen(), caption);
        EXPECT_EQ(dialogs.texts(), QStringList{confirmText});
        EXPECT_EQ(prices(), before);
        EXPECT_FALSE(departmentHeld());
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(window->dbVuraDezter.connected());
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
        QString shown;
    };
    const Case cases[] = {
        {"whole change", false,
         "These prices already had this change, made by another update (4 prices). Nothing was changed."},
        {"all but one row", true,
         "Update Completed\n1 price changed; 4 already had this change, made by another update"},
    };
    TempFolder otherJournals;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::putWorkedExample(db);
        dialogs.shown.clear();
        test_support::HeldOtherPass other(db, otherJournals.path(), "BVTTOY");
        // The other pass must have taken its view before row 1003 is committed below; otherwise it
        // could see that row and change it as well.
        ASSERT_TRUE(other.waiting());
        if (c.rowOnlyTheWindowSees)
            db.execute("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', '1003', 10.60, '00000001')");

        // Label 4 is the first table being written, so the window has read all the old prices by
        // now. Letting the till go earlier could let the window read prices already changed, and
        // the two passes would not overlap.
        LabelWatcher writing(window->lblTable, 4, [&] { other.letGo(); });
        window->btnExecute->click();
        ASSERT_EQ(other.finish().failure, "");
        EXPECT_EQ(writing.seen(), 6);

        ASSERT_EQ(dialogs.shown.size(), 2u);
        EXPECT_EQ(dialogs.shown[1], (ShownBox{ShownBox::Information, c.shown}));
        std::vector<std::vector<std::string>> expected = {
            {"5", "2.14"}, {"1001", "10.7"}, {"1002", "5.029"}, {"4000000000001", "1.07"}};
        // Row 1003 sorts after 5, 1001 and 1002. Its 10.60 is 10 net at 6 %, and 10 plus 7 % is
        // 10.7.
        if (c.rowOnlyTheWindowSees) expected.insert(expected.begin() + 3, {"1003", "10.7"});
        EXPECT_EQ(prices(), expected);
        EXPECT_EQ(other.finish().report.changed(), 4);
    }
}

// The operator turns the tax code and ticks "XJ series" while the pass runs
// (from the event handling it does as its first table starts): the pass
// makes, and its journal records, the change that was confirmed. The entries,
// "Save Setting" and "Execute" are locked from the confirmation to every end
// of the pass; "Close" is not.
TEST_F(ExecuteTest, ThePassMakesTheConfirmedChangeWhateverTheEntriesShowMeanwhile)
{
    // Tax code 2 at character 8, and tax code 1 at character 13 (XJ series).
    db.execute("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', '2001', 5.00, '00000002')");
    db.execute("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', '3001', 5.00, '0000000200001')");
    QWidget* const locked[] = {window->edDBPath, window->btnBrowse, window->edOldRate, window->edNewRate,
                               window->cboTaxCode, window->chkXJ, window->btnExecute, window->Button1};
    auto lockedNow = [&] {
        for (QWidget* w : locked)
            if (w->isEnabled()) return false;
        return window->btnClose->isEnabled();
    };
    window->show();
    LabelWatcher turn(window->lblTable, 1, [&] {
        EXPECT_TRUE(lockedNow());
        window->cboTaxCode->setCurrentIndex(1);
        window->chkXJ->setChecked(true);
        window->edNewRate->setText("8");
        window->Button1->click();  // disabled: nothing
    });
    window->btnExecute->click();
    EXPECT_EQ(turn.seen(), 6);
    EXPECT_EQ(dialogs.texts(), (QStringList{confirmText, "Update Completed"}));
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
    EXPECT_EQ(journal.info.newRate, 7);
    EXPECT_EQ(journal.info.state, journal::JournalState::Committed);
    std::vector<std::string> codes;
    for (const journal::JournalRow& row : journal.rows) codes.push_back(row.code);
    EXPECT_EQ(codes, (std::vector<std::string>{"5", "1001", "1002", "4000000000001"}));
    for (QWidget* w : locked) EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
}

// Unlocked again after a pass that failed and after one stopped by Close.
TEST_F(ExecuteTest, TheEntriesAreUnlockedAfterEveryEnd)
{
    QWidget* const locked[] = {window->edDBPath, window->btnBrowse, window->edOldRate, window->edNewRate,
                               window->cboTaxCode, window->chkXJ, window->btnExecute, window->Button1};
    const std::pair<const char*, std::function<void()>> ends[] = {
        {"failed", [&] { window->edOldRate->setText("2147483648"); }},
        {"stopped", [&] { QTimer::singleShot(0, window.get(), [&] { window->btnClose->click(); }); }},
    };
    for (const auto& [end, arrange] : ends) {
        SCOPED_TRACE(end);
        window->show();
        arrange();
        window->btnExecute->click();
        for (QWidget* w : locked) EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
    }
}

} // namespace
