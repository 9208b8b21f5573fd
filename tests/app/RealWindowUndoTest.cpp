// "Undo…" in the real window on a virtual X server, clicked through X as an
// operator's mouse would (xdotool): the undo dialog lists the pass the window
// made, the operator picks it and presses "Undo", and every price comes back
// to the bit but the one edited since, which is left alone and named; the
// bar moves and the window keeps answering while the prices go back.
#include "RealWindow.h"
#include "ScriptedDialogs.h"
#include "app/UndoDialog.h"
#include "app/Update_TaxRate_SPrice.h"
#include "support/EveryRow.h"
#include "support/TempDatabase.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <set>

namespace {

using test_support::TempDatabase;

constexpr int kPlus = 200000;

// The boxes scripted as ever, the undo dialog the real one.
class WithRealUndoDialog : public ScriptedDialogs {
public:
    std::optional<std::size_t> chooseJournalToUndo(const std::vector<journal::UndoEntry>& journals) override
    {
        undoLists.push_back(journals);
        app::QtDialogs real(owner, "Update_taxrate_sprice_vorn");
        return real.chooseJournalToUndo(journals);
    }
    QWidget* owner = nullptr;
};

QStringList clickAt(QWidget* widget, const QRect& area)
{
    const QPoint p = widget->mapToGlobal(area.center());
    return {"mousemove", "--sync", QString::number(p.x()), QString::number(p.y()), "click", "1"};
}

// Runs xdotool, handling events meanwhile; true when it succeeded.
bool operatorDoes(const QStringList& steps)
{
    QProcess hand;
    hand.start("xdotool", steps);
    if (!hand.waitForStarted(5000)) return false;
    while (hand.state() != QProcess::NotRunning) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return hand.exitStatus() == QProcess::NormalExit && hand.exitCode() == 0;
}

TEST(RealWindow, UndoPutsBackThePassButTheRowEditedSince)
{
    TempDatabase db;
    db.execute("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < " + std::to_string(kPlus) +
               ") DO BEGIN INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', "
               "CAST(:i AS VARCHAR(20)), CASE MOD(:i, 4) WHEN 0 THEN 10.60 WHEN 1 THEN 5.00 WHEN 2 THEN 7.92 "
               "ELSE 1.06 END, '00000001'); i = i + 1; END END");
    const std::vector<std::string> original = test_support::everyRow(db.adminSession());
    db.disconnectAdmin();
    TempFolder settings;
    settings.write("Update.ini", "[VORN]\r\nDB_PATH=" + db.folder().string() +
                                     "\r\nOLDRATE=6\r\nNEWRATE=7\r\nTAXCODE=0\r\nXJCHECK=0\r\n");
    WithRealUndoDialog dialogs;
    Tfrm_Vorn window(QString::fromStdString(settings.path().string()), &dialogs);
    dialogs.owner = &window;
    ASSERT_TRUE(real_window::showAndWaitUntilExposed(window));
    QElapsedTimer waiting;

    window.btnExecute->click();
    ASSERT_EQ(dialogs.firstLines(), (QStringList{"Are you sure you want to proceed the update ?", "Update Completed"}));
    db.execute("UPDATE MAS_PLU SET M_Price = 12.34 WHERE M_CODE = '77'");
    const std::vector<std::string> edited = test_support::everyRow(db.adminSession());
    db.disconnectAdmin();
    dialogs.shown.clear();
    dialogs.questionAnswers = {app::Dialogs::Answer::Yes};

    // In the dialog, once it is up: the pass's row, then "Undo". Meanwhile
    // the bar as it stands at each tick of a timer of the window's own.
    bool picked = false, pickedOk = false;
    std::set<int> barDuringUndo;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (window.passRunning() && window.lblTable->text() == "MAS_PLU") barDuringUndo.insert(window.ProgressBar1->value());
        auto* dialog = dynamic_cast<app::UndoDialog*>(QApplication::activeModalWidget());
        if (picked || !dialog || !dialog->windowHandle() || !dialog->windowHandle()->isExposed()) return;
        picked = true;
        QTreeWidget* list = dialog->list();
        QStringList steps = clickAt(list->viewport(), list->visualItemRect(list->topLevelItem(0)));
        steps << clickAt(dialog->undoButton(), dialog->undoButton()->rect());
        pickedOk = operatorDoes(steps);
    });
    watch.start(5);
    ASSERT_TRUE(operatorDoes(clickAt(window.btnUndo, window.btnUndo->rect())));
    waiting.start();
    while (dialogs.shown.size() < 2 && waiting.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    watch.stop();
    ASSERT_TRUE(picked) << "the undo dialog never came up";
    EXPECT_TRUE(pickedOk);

    ASSERT_EQ(dialogs.undoLists.size(), 1u);
    ASSERT_EQ(dialogs.undoLists[0].size(), 1u);
    EXPECT_EQ(dialogs.undoLists[0][0].outcome, "applied");
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].kind, ShownBox::Question);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith("Put back 200,000 prices of ")) << dialogs.shown[0].text.toStdString();
    const QString told = dialogs.shown[1].text;
    EXPECT_TRUE(told.startsWith("Restored 199,999 prices; journal ")) << told.toStdString();
    EXPECT_TRUE(told.contains("\nMAS_PLU 01 / 77: 5 -> 5.029, now 12.34")) << told.toStdString();

    // Every price as it was, to the bit, but the one edited since.
    const std::vector<std::string> after = test_support::everyRow(db.adminSession());
    ASSERT_EQ(after.size(), original.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        if (after[i] != original[i]) {
            EXPECT_EQ(after[i], edited[i]);
        }
    EXPECT_NE(after, original);
    EXPECT_GE(barDuringUndo.size(), 2u) << "the bar moved while the window answered";
    EXPECT_EQ(window.ProgressBar1->value(), 0);
    EXPECT_EQ(window.lblTable->text(), "");
    EXPECT_TRUE(window.btnUndo->isEnabled());
}

} // namespace
