// The window's flow between the settings file and the entries: what it
// shows at start, "Save Setting" with its success and failure boxes, the
// folder browser; entries read from an 8-bit file show readably, what the
// operator did not touch is saved and checked with exactly the bytes that
// were read, and a settings file that cannot be read costs only the defaults.
#include "TestView.h"
#include "support/TempFolder.h"
#include "window/WindowFlow.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using window::Entry;

std::string settingsFile(const std::string& dbPath, const std::string& oldRate = "6", const std::string& newRate = "0")
{
    return "[VORN]\r\nDB_PATH=" + dbPath + "\r\nOLDRATE=" + oldRate + "\r\nNEWRATE=" + newRate +
           "\r\nTAXCODE=0\r\nXJCHECK=0\r\n";
}

// A flow over the settings in `folder`, its entries filled from them.
struct Window {
    explicit Window(const std::filesystem::path& folder) : flow(view, folder.string()) { flow.formCreate(); }
    TestView view;
    window::WindowFlow flow;
};

TEST(WindowSettings, ShowsDefaultsWithoutSettingsFile)
{
    TempFolder dir;
    Window w(dir.path());
    EXPECT_EQ(w.view.entries[Entry::DbPath], "C:\\QelDev\\NewVorn\\Db");
    EXPECT_EQ(w.view.entries[Entry::OldRate], "6");
    EXPECT_EQ(w.view.entries[Entry::NewRate], "0");
    EXPECT_EQ(w.view.taxCode, 0);
    EXPECT_FALSE(w.view.xj);
    EXPECT_EQ(w.view.tableLabel, "");
    EXPECT_DOUBLE_EQ(w.flow.RoundValue, 0.05);
    EXPECT_EQ(w.flow.iniFileName(), (dir / "Update.ini").string());
    EXPECT_FALSE(w.flow.dbVuraDezter.connected());
    EXPECT_TRUE(w.view.shown.empty());
}

TEST(WindowSettings, FillsControlsFromSettingsFile)
{
    TempFolder dir;
    dir.write("Update.ini", "[VORN]\r\nDB_PATH=/srv/shop db\r\nOLDRATE=\r\nNEWRATE=8\r\nTAXCODE=9\r\nXJCHECK=2\r\n");
    Window w(dir.path());
    EXPECT_EQ(w.view.entries[Entry::DbPath], "/srv/shop db");
    EXPECT_EQ(w.view.entries[Entry::OldRate], "");
    EXPECT_EQ(w.view.entries[Entry::NewRate], "8");
    EXPECT_EQ(w.view.taxCode, -1);  // 9 is outside the list
    EXPECT_TRUE(w.view.xj);
}

TEST(WindowSettings, SaveSettingWritesTheFiveEntries)
{
    TempFolder dir;
    Window w(dir.path());
    w.view.entries[Entry::DbPath] = "/srv/db";
    w.view.entries[Entry::OldRate] = " 6 ";
    w.view.entries[Entry::NewRate] = "abc";  // nothing is checked on saving
    w.view.taxCode = -1;
    w.view.xj = true;
    w.flow.Button1Click();
    EXPECT_EQ(w.view.shown, (std::vector<ShownBox>{{ShownBox::Information, "Setting Saved"}}));
    EXPECT_EQ(dir.read("Update.ini"),
              "[VORN]\r\nDB_PATH=/srv/db\r\nOLDRATE= 6 \r\nNEWRATE=abc\r\nTAXCODE=-1\r\nXJCHECK=1\r\n");

    Window again(dir.path());
    EXPECT_EQ(again.view.taxCode, -1);
    EXPECT_EQ(again.view.entries[Entry::OldRate], "6");
}

TEST(WindowSettings, FailedSaveIsShownInTheFailureBoxWithThePath)
{
    TempFolder dir;
    const std::filesystem::path missing = dir / "missing";
    Window w(missing);
    EXPECT_EQ(w.view.entries[Entry::OldRate], "6");  // starts with what it can read
    w.flow.Button1Click();
    EXPECT_EQ(w.view.shown, (std::vector<ShownBox>{
                                {ShownBox::Failure, "Unable to write to " + (missing / "Update.ini").string() + "."}}));
}

TEST(WindowSettings, BrowseSetsTheFolderOnlyWhenConfirmed)
{
    TempFolder dir;
    Window w(dir.path());
    w.view.folders = {std::nullopt, std::string("/srv/db")};
    w.flow.btnBrowseClick();
    EXPECT_EQ(w.view.entries[Entry::DbPath], "C:\\QelDev\\NewVorn\\Db");
    w.flow.btnBrowseClick();
    EXPECT_EQ(w.view.entries[Entry::DbPath], "/srv/db");
    EXPECT_EQ(w.view.shown.front(), (ShownBox{ShownBox::Browse, "Choose a directory"}));
}

TEST(WindowSettingsFile, UntouchedEntriesAreSavedByteForByte)
{
    struct Case {
        std::string file;
        std::string shownPath;
        std::string shownOldRate;
    };
    const Case cases[] = {
        {settingsFile("C:\\Donn\xE9" "es"), "C:\\Données", "6"},
        {settingsFile("D:\\Caf\xE9 \x96 \x80"), "D:\\Café – €", "6"},
        {settingsFile("C:\\Donn\xC3\xA9" "es"), "C:\\Données", "6"},
        {settingsFile("/srv/\xC3("), "/srv/Ã(", "6"},
        {settingsFile("/srv/db", "6\xA0"), "/srv/db", "6\u00A0"},
        {"\xEF\xBB\xBF" + settingsFile("C:\\Donn\xE9" "es"), "C:\\Données", "6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempFolder dir;
        dir.write("Update.ini", c.file);
        Window w(dir.path());
        EXPECT_EQ(w.view.entries[Entry::DbPath], c.shownPath);
        EXPECT_EQ(w.view.entries[Entry::OldRate], c.shownOldRate);
        w.flow.Button1Click();
        EXPECT_EQ(w.view.texts(), std::vector<std::string>{"Setting Saved"});
        EXPECT_EQ(dir.read("Update.ini"), c.file);
    }
}

TEST(WindowSettingsFile, EditedOrBrowsedPathIsSavedInTheEncodingItCameIn)
{
    TempFolder dir;
    dir.write("Update.ini", settingsFile("C:\\Donn\xE9" "es"));
    Window w(dir.path());
    w.view.entries[Entry::DbPath] += " – 2";
    w.flow.Button1Click();
    EXPECT_EQ(dir.read("Update.ini"), settingsFile("C:\\Donn\xE9" "es \x96 2"));

    // A folder from the browser is the file system's name for it.
    w.view.folders = {std::string("/srv/Donn\xC3\xA9" "es")};
    w.flow.btnBrowseClick();
    w.flow.Button1Click();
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

    Window w(settings.path());
    w.view.entries[Entry::NewRate] = "7";
    w.flow.btnExecuteClick();
    ASSERT_EQ(w.view.shown.size(), 2u);
    EXPECT_TRUE(w.view.shown[1].text.starts_with("Database connection failed, with message : ")) << w.view.shown[1].text;
    EXPECT_EQ(settings.read("Update.ini"), settingsFile(eightBitFolder.string(), "6", "7"));
}

TEST(WindowSettingsFile, FolderNamedUpdateIniGivesTheDefaultsAndASaveFailure)
{
    TempFolder dir;
    std::filesystem::create_directory(dir / "Update.ini");
    Window w(dir.path());
    EXPECT_TRUE(w.view.shown.empty());
    EXPECT_EQ(w.view.entries[Entry::DbPath], "C:\\QelDev\\NewVorn\\Db");
    EXPECT_EQ(w.view.entries[Entry::OldRate], "6");
    w.flow.Button1Click();
    EXPECT_EQ(w.view.shown,
              (std::vector<ShownBox>{{ShownBox::Failure, "Unable to write to " + w.flow.iniFileName() + "."}}));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Update.ini"));
}

} // namespace
