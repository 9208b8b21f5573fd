// The Qt window offscreen: its layout and what it shows at start, its
// keyboard order, Enter, and closing. (What its handlers do is the flow's:
// tests/window.)
#include "ScriptedDialogs.h"
#include "app/Update_TaxRate_SPrice.h"
#include "settings/Settings.h"
#include "support/OtherPass.h"
#include "support/TempDatabase.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Reads the path bytes as UTF-8, so expected paths are built from the same string that the window
// is given.
QString folderOf(const TempFolder& dir) { return QString::fromStdString(dir.path().string()); }

TEST(Window, ShowsDefaultsWithoutSettingsFile)
{
    TempFolder dir;
    // Declared before the window, which is handed its address, so it is destroyed after it.
    ScriptedDialogs dialogs;
    Tfrm_Vorn w(folderOf(dir), &dialogs);
    EXPECT_EQ(w.windowTitle(), "Update Selling Price");
    EXPECT_EQ(w.size(), QSize(411, 247));
    EXPECT_EQ(w.edDBPath->text(), "C:\\QelDev\\NewVorn\\Db");
    EXPECT_EQ(w.edOldRate->text(), "6");
    EXPECT_EQ(w.edNewRate->text(), "0");
    EXPECT_EQ(w.cboTaxCode->currentText(), "1");
    EXPECT_FALSE(w.chkXJ->isChecked());
    EXPECT_EQ(w.lblTable->text(), "");
    EXPECT_EQ(w.ProgressBar1->value(), 0);
    EXPECT_EQ(w.ProgressBar1->maximum(), 100);
    EXPECT_TRUE(w.btnExecute->isEnabled());
    EXPECT_DOUBLE_EQ(w.RoundValue, 0.05);
    EXPECT_EQ(w.IniFileName, folderOf(dir) + "/Update.ini");
    EXPECT_FALSE(w.dbVuraDezter.connected());
    // A settings file that does not exist is no error: the defaults appear without any box.
    EXPECT_TRUE(dialogs.shown.empty());
}

// "Undo…" beside "Save Setting" and under "Close", inside the client area;
// nothing else moved for it.
TEST(Window, TheUndoButtonStandsBesideSaveSetting)
{
    TempFolder dir;
    ScriptedDialogs dialogs;
    Tfrm_Vorn w(folderOf(dir), &dialogs);
    EXPECT_EQ(w.btnUndo->text(), QString::fromUtf8("Undo\u2026"));
    EXPECT_EQ(w.btnUndo->geometry(), QRect(261, 202, 91, 32));
    EXPECT_EQ(w.Button1->geometry(), QRect(153, 202, 87, 32));
    EXPECT_EQ(w.btnClose->geometry(), QRect(261, 141, 91, 33));
    EXPECT_TRUE(w.rect().contains(w.btnUndo->geometry()));
    EXPECT_TRUE(w.btnUndo->isEnabled());
    EXPECT_FALSE(w.btnUndo->isDefault());
}

TEST(Window, TabVisitsControlsInTheirKeyboardOrder)
{
    TempFolder dir;
    ScriptedDialogs dialogs;
    Tfrm_Vorn w(folderOf(dir), &dialogs);
    const QWidget* expected[] = {w.edOldRate, w.edNewRate, w.cboTaxCode, w.chkXJ,   w.btnExecute, w.btnClose,
                                 w.edDBPath,  w.btnBrowse, w.Button1,    w.btnUndo, w.edOldRate};
    QWidget* current = w.edOldRate;
    for (std::size_t i = 1; i < std::size(expected); ++i) {
        current = current->nextInFocusChain();
        while (!(current->focusPolicy() & Qt::TabFocus)) current = current->nextInFocusChain();
        EXPECT_EQ(current, expected[i]) << "step " << i << ": " << current->metaObject()->className();
    }
}

TEST(Window, CloseWritesNothing)
{
    TempFolder dir;
    ScriptedDialogs dialogs;
    Tfrm_Vorn w(folderOf(dir), &dialogs);
    // Shown first, since a window that was never shown would pass the isVisible check below
    // without being closed.
    w.show();
    w.edOldRate->setText("9");
    w.btnClose->click();
    EXPECT_FALSE(w.isVisible());
    // The folder started empty, so a missing file proves that neither opening the window, editing
    // nor closing wrote one.
    EXPECT_FALSE(std::filesystem::exists(dir / "Update.ini"));
}

// A program in a folder no one may write (here /proc, where not even root
// may make a file), with no Update.ini there, as when installed in /usr/bin:
// its settings go to the user's settings folder, made on the first save.
TEST(Window, StartedWhereItMayNotWriteSavesInTheUsersFolder)
{
    TempFolder home;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home / "config").string()));
    {
        ScriptedDialogs dialogs;
        Tfrm_Vorn w("/proc", &dialogs);
        const std::filesystem::path ini = home / "config" / "update-selling-price" / "Update.ini";
        EXPECT_EQ(w.IniFileName.toStdString(), ini.string());
        EXPECT_EQ(w.edOldRate->text(), "6");
        w.edOldRate->setText("7");
        w.Button1->click();
        EXPECT_EQ(dialogs.texts(), QStringList{"Setting Saved"});
        EXPECT_EQ(settings::Settings(ini.string()).read().oldRate, "7");
    }
    if (wasSet) qputenv("XDG_CONFIG_HOME", saved);
    else qunsetenv("XDG_CONFIG_HOME");
}

} // namespace

namespace {

TEST(Window, EnterPressesOnlyTheFocusedButton)
{
    TempFolder dir;
    ScriptedDialogs dialogs;
    Tfrm_Vorn w(folderOf(dir), &dialogs);
    auto pressEnter = [](QWidget* target) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent delivers straight to the target before returning, so the window needs no real
        // focus and the event can live on the stack. No key release follows, so the press alone
        // must trigger the button.
        QApplication::sendEvent(target, &press);
    };
    // A line edit lets Return travel on to its parent, where a default button could be pressed;
    // the empty list shows that no box was opened that way.
    pressEnter(w.edOldRate);
    EXPECT_TRUE(dialogs.shown.empty());
    pressEnter(w.Button1);
    EXPECT_EQ(dialogs.texts(), QStringList{"Setting Saved"});
}

// The flow locks the entries during a pass: here they are the widgets, only
// "Close" stays enabled, for the mouse: no key reaches it (Return, Space, Tab
// then Space change nothing), the title bar's close box stops the pass (the
// window closes once it has rolled back), and after a pass the focus is back
// on "Execute" rather than on "Close", where Enter would end the program.
TEST(Window, DuringAPassOnlyCloseIsEnabledAndTheFocusComesBack)
{
    test_support::TempDatabase db;
    test_support::putWorkedExample(db);
    TempFolder dir;
    ScriptedDialogs dialogs;
    Tfrm_Vorn w(folderOf(dir), &dialogs);
    w.edDBPath->setText(QString::fromStdString(db.folder().string()));
    w.edNewRate->setText("7");
    w.show();
    QWidget* const locked[] = {w.edDBPath, w.btnBrowse, w.edOldRate,  w.edNewRate, w.cboTaxCode,
                               w.chkXJ,    w.btnExecute, w.Button1, w.btnUndo};
    for (const bool closeIt : {false, true}) {
        SCOPED_TRACE(closeIt ? "closed by the title bar" : "completed");
        dialogs.shown.clear();
        w.edNewRate->setText(closeIt ? "8" : "7");  // another change each time: no repeat question
        w.btnExecute->setFocus(Qt::OtherFocusReason);
        int turns = 0;
        QTimer::singleShot(0, &w, [&] {
            ++turns;
            for (QWidget* c : locked) EXPECT_FALSE(c->isEnabled()) << c->metaObject()->className();
            EXPECT_TRUE(w.btnClose->isEnabled());
            EXPECT_FALSE(w.btnClose->focusPolicy() & Qt::TabFocus);
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Tab, Qt::Key_Space}) {
                QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : w.focusWidget();
                ASSERT_NE(focus, nullptr);
                EXPECT_NE(focus, w.btnClose);
                const QString text = key == Qt::Key_Space ? " " : "";
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
                QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
                QApplication::sendEvent(focus, &press);
                QApplication::sendEvent(focus, &release);
            }
            if (closeIt) {
                w.close();
                EXPECT_TRUE(w.isVisible());  // not before the pass has rolled back
            }
        });
        w.btnExecute->click();
        EXPECT_EQ(turns, 1);
        for (QWidget* c : locked) EXPECT_TRUE(c->isEnabled()) << c->metaObject()->className();
        EXPECT_EQ(w.isVisible(), !closeIt);
        EXPECT_EQ(dialogs.shown.size(), closeIt ? 1u : 2u);
        if (!closeIt) {
            EXPECT_EQ(w.focusWidget(), w.btnExecute);
        }
    }
}

} // namespace
