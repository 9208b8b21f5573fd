// The window offscreen: what it shows at start, its keyboard order, and the
// "Save Setting" button with its success and failure boxes.
#include "ScriptedDialogs.h"
#include "app/Update_TaxRate_SPrice.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

QString folderOf(const TempFolder& dir) { return QString::fromStdString(dir.path().string()); }

TEST(Window, ShowsDefaultsWithoutSettingsFile)
{
    TempFolder dir;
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
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST(Window, FillsControlsFromSettingsFile)
{
    TempFolder dir;
    dir.write("Update.ini", "[VORN]\r\nDB_PATH=/srv/shop db\r\nOLDRATE=\r\nNEWRATE=8\r\nTAXCODE=9\r\nXJCHECK=2\r\n");
    ScriptedDialogs dialogs;
    Tfrm_Vorn w(folderOf(dir), &dialogs);
    EXPECT_EQ(w.edDBPath->text(), "/srv/shop db");
    EXPECT_EQ(w.edOldRate->text(), "");
    EXPECT_EQ(w.edNewRate->text(), "8");
    EXPECT_EQ(w.cboTaxCode->currentIndex(), -1);  // 9 is outside the list
    EXPECT_EQ(w.cboTaxCode->currentText(), "");
    EXPECT_TRUE(w.chkXJ->isChecked());
}

TEST(Window, TabVisitsControlsInTheirKeyboardOrder)
{
    TempFolder dir;
    ScriptedDialogs dialogs;
    Tfrm_Vorn w(folderOf(dir), &dialogs);
    const QWidget* expected[] = {w.edOldRate, w.edNewRate, w.cboTaxCode, w.chkXJ, w.btnExecute,
                                 w.btnClose,  w.edDBPath,  w.btnBrowse,  w.Button1, w.edOldRate};
    QWidget* current = w.edOldRate;
    for (std::size_t i = 1; i < std::size(expected); ++i) {
        current = current->nextInFocusChain();
        while (!(current->focusPolicy() & Qt::TabFocus)) current = current->nextInFocusChain();
        EXPECT_EQ(current, expected[i]) << "step " << i << ": " << current->metaObject()->className();
    }
}

TEST(Window, SaveSettingWritesTheFiveEntries)
{
    TempFolder dir;
    ScriptedDialogs dialogs;
    Tfrm_Vorn w(folderOf(dir), &dialogs);
    w.edDBPath->setText("/srv/db");
    w.edOldRate->setText(" 6 ");
    w.edNewRate->setText("abc");  // nothing is checked on saving
    w.cboTaxCode->setCurrentIndex(-1);
    w.chkXJ->setChecked(true);
    w.Button1->click();
    EXPECT_EQ(dialogs.shown, (std::vector<ShownBox>{{ShownBox::Information, "Setting Saved"}}));
    EXPECT_EQ(dir.read("Update.ini"),
              "[VORN]\r\nDB_PATH=/srv/db\r\nOLDRATE= 6 \r\nNEWRATE=abc\r\nTAXCODE=-1\r\nXJCHECK=1\r\n");

    Tfrm_Vorn again(folderOf(dir), &dialogs);
    EXPECT_EQ(again.cboTaxCode->currentIndex(), -1);
    EXPECT_EQ(again.edOldRate->text(), "6");
}

TEST(Window, FailedSaveIsShownInTheFailureBoxWithThePath)
{
    TempFolder dir;
    ScriptedDialogs dialogs;
    const QString missing = folderOf(dir) + "/missing";
    Tfrm_Vorn w(missing, &dialogs);
    EXPECT_EQ(w.edOldRate->text(), "6");  // starts with what it can read
    w.Button1->click();
    EXPECT_EQ(dialogs.shown,
              (std::vector<ShownBox>{{ShownBox::Failure, "Unable to write to " + missing + "/Update.ini."}}));
}

TEST(Window, BrowseSetsTheFolderOnlyWhenConfirmed)
{
    TempFolder dir;
    ScriptedDialogs dialogs;
    Tfrm_Vorn w(folderOf(dir), &dialogs);
    dialogs.folders = {std::nullopt, QString("/srv/db")};
    w.btnBrowse->click();
    EXPECT_EQ(w.edDBPath->text(), "C:\\QelDev\\NewVorn\\Db");
    w.btnBrowse->click();
    EXPECT_EQ(w.edDBPath->text(), "/srv/db");
    EXPECT_EQ(dialogs.shown.front(), (ShownBox{ShownBox::Browse, "Choose a directory"}));
}

TEST(Window, CloseWritesNothing)
{
    TempFolder dir;
    ScriptedDialogs dialogs;
    Tfrm_Vorn w(folderOf(dir), &dialogs);
    w.show();
    w.edOldRate->setText("9");
    w.btnClose->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(std::filesystem::exists(dir / "Update.ini"));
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
        QApplication::sendEvent(target, &press);
    };
    pressEnter(w.edOldRate);
    EXPECT_TRUE(dialogs.shown.empty());
    pressEnter(w.Button1);
    EXPECT_EQ(dialogs.texts(), QStringList{"Setting Saved"});
}

} // namespace
