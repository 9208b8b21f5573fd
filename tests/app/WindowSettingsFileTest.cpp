// The window between the settings file and its edit boxes: entries read from
// an 8-bit file show readably, what the operator did not touch is saved and
// checked with exactly the bytes that were read, and a settings file that
// cannot be read costs only the defaults.
#include "ScriptedDialogs.h"
#include "app/Update_TaxRate_SPrice.h"
#include "support/TempFolder.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

QString folderOf(const TempFolder& dir) { return QString::fromStdString(dir.path().string()); }

std::string settingsFile(const std::string& dbPath, const std::string& oldRate = "6", const std::string& newRate = "0")
{
    return "[VORN]\r\nDB_PATH=" + dbPath + "\r\nOLDRATE=" + oldRate + "\r\nNEWRATE=" + newRate +
           "\r\nTAXCODE=0\r\nXJCHECK=0\r\n";
}

TEST(WindowSettingsFile, UntouchedEntriesAreSavedByteForByte)
{
    struct Case {
        std::string file;
        QString shownPath;
        QString shownOldRate;
    };
    const Case cases[] = {
        {settingsFile("C:\\Donn\xE9" "es"), u"C:\\Données"_s, "6"},
        {settingsFile("D:\\Caf\xE9 \x96 \x80"), u"D:\\Café – €"_s, "6"},
        {settingsFile("C:\\Donn\xC3\xA9" "es"), u"C:\\Données"_s, "6"},
        {settingsFile("/srv/\xC3("), u"/srv/Ã("_s, "6"},
        {settingsFile("/srv/db", "6\xA0"), "/srv/db", u"6\u00A0"_s},
        {"\xEF\xBB\xBF" + settingsFile("C:\\Donn\xE9" "es"), u"C:\\Données"_s, "6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempFolder dir;
        dir.write("Update.ini", c.file);
        ScriptedDialogs dialogs;
        Tfrm_Vorn w(folderOf(dir), &dialogs);
        EXPECT_EQ(w.edDBPath->text(), c.shownPath);
        EXPECT_EQ(w.edOldRate->text(), c.shownOldRate);
        w.Button1->click();
        EXPECT_EQ(dialogs.texts(), QStringList{"Setting Saved"});
        EXPECT_EQ(dir.read("Update.ini"), c.file);
    }
}

TEST(WindowSettingsFile, EditedOrBrowsedPathIsSavedInTheEncodingItCameIn)
{
    TempFolder dir;
    dir.write("Update.ini", settingsFile("C:\\Donn\xE9" "es"));
    ScriptedDialogs dialogs;
    Tfrm_Vorn w(folderOf(dir), &dialogs);
    w.edDBPath->setText(w.edDBPath->text() + u" – 2"_s);
    w.Button1->click();
    EXPECT_EQ(dir.read("Update.ini"), settingsFile("C:\\Donn\xE9" "es \x96 2"));

    // A folder from the browser is the file system's name for it.
    dialogs.folders = {u"/srv/Données"_s};
    w.btnBrowse->click();
    w.Button1->click();
    EXPECT_EQ(dir.read("Update.ini"), settingsFile("/srv/Donn\xC3\xA9" "es"));
}

// Validation finds the database file under the folder's 8-bit name, and the
// connection step is reached with it. (A database engine that reads file
// names in a UTF-8 locale refuses such a name; that refusal is its message.)
TEST(WindowSettingsFile, ExecuteLooksForTheDatabaseUnderTheBytesRead)
{
    TempFolder settings;
    const std::filesystem::path eightBitFolder = settings.path() / "Donn\xE9" "es";
    std::filesystem::create_directory(eightBitFolder);
    settings.write("Donn\xE9" "es/VURADEZ.GDB", "no database");
    settings.write("Update.ini", settingsFile(eightBitFolder.string()));

    ScriptedDialogs dialogs;
    Tfrm_Vorn w(folderOf(settings), &dialogs);
    w.edNewRate->setText("7");
    w.btnExecute->click();
    ASSERT_EQ(dialogs.shown.size(), 2u) << dialogs.texts().join(" | ").toStdString();
    EXPECT_TRUE(dialogs.shown[1].text.startsWith("Database connection failed, with message : "))
        << dialogs.shown[1].text.toStdString();
    EXPECT_EQ(settings.read("Update.ini"), settingsFile(eightBitFolder.string(), "6", "7"));
}

TEST(WindowSettingsFile, FolderNamedUpdateIniGivesTheDefaultsAndASaveFailure)
{
    TempFolder dir;
    std::filesystem::create_directory(dir / "Update.ini");
    ScriptedDialogs dialogs;
    Tfrm_Vorn w(folderOf(dir), &dialogs);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(w.edDBPath->text(), "C:\\QelDev\\NewVorn\\Db");
    EXPECT_EQ(w.edOldRate->text(), "6");
    w.Button1->click();
    EXPECT_EQ(dialogs.shown, (std::vector<ShownBox>{{ShownBox::Failure, "Unable to write to " + w.IniFileName + "."}}));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Update.ini"));
}

} // namespace
