// Whether the change about to be made was made before: the same database
// (however it is named), tax code, "XJ series" and rates, committed and not
// reverted.
#include "JournalTestFixture.h"

#include "journal/JournalFolder.h"
#include "journal/Revert.h"

namespace {

class RepeatGuardTest : public journal_test::JournalTest {
protected:
    void SetUp() override { fill(journal_test::PriceColumn::Double); }

    std::optional<journal::JournalInfo> applied() { return journal::findAppliedChange(journals, session, header()); }
};

TEST_F(RepeatGuardTest, FindsTheSameCommittedChangeOnly)
{
    EXPECT_FALSE(applied());
    const std::filesystem::path pass = journaledPass();
    const auto found = applied();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->file, pass);
    EXPECT_EQ(found->changed(), 5);

    settings.newRateText = "8";
    EXPECT_FALSE(applied()) << "another new rate";
    settings.newRateText = "7";
    settings.taxCode = "2";
    EXPECT_FALSE(applied()) << "another tax code";
    settings.taxCode = "1";
    settings.xjSeries = true;
    EXPECT_FALSE(applied()) << "the XJ series";
}

TEST_F(RepeatGuardTest, ARevertedChangeCountsAgainOnlyWhenItsRevertIsUndone)
{
    const std::filesystem::path pass = journaledPass();
    const journal::RevertResult undo = journal::revertJournal(journal::checkRevertable(pass, session), session);
    EXPECT_FALSE(applied());
    journal::revertJournal(journal::checkRevertable(undo.journal, session), session);
    EXPECT_TRUE(applied());
}

TEST_F(RepeatGuardTest, TheDatabaseIsKnownHoweverItsPathIsWritten)
{
    journaledPass();
    const std::filesystem::path link = db.folder().parent_path() / (db.folder().filename().string() + "-link");
    std::filesystem::create_directory_symlink(db.folder(), link);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(db.folder().parent_path());
    for (const std::string& name : {link.string() + "//VURADEZ.GDB", db.folder().filename().string() + "/VURADEZ.GDB"}) {
        SCOPED_TRACE(name);
        session.disconnect();
        session.connect({"BVTTOY", "", name});
        EXPECT_EQ(firebird::databaseIdentity(session, name), header().databaseId);
        EXPECT_TRUE(applied());
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove(link);
}

TEST(DatabaseAddressTest, TellsServersFromLocalFiles)
{
    struct Case {
        const char* text;
        const char* host;
        const char* port;
        const char* path;
    };
    const Case cases[] = {
        {"/srv/store/VURADEZ.GDB", "", "", "/srv/store/VURADEZ.GDB"},
        {"relative/VURADEZ.GDB", "", "", "relative/VURADEZ.GDB"},
        {"/srv/a:b/VURADEZ.GDB", "", "", "/srv/a:b/VURADEZ.GDB"},
        {"C:\\Db\\VURADEZ.GDB", "", "", "C:\\Db\\VURADEZ.GDB"},
        {"store7:/data/VURADEZ.GDB", "store7", "", "/data/VURADEZ.GDB"},
        {"10.1.2.3/3051:/data/VURADEZ.GDB", "10.1.2.3", "3051", "/data/VURADEZ.GDB"},
        {"store7:C:\\Db\\VURADEZ.GDB", "store7", "", "C:\\Db\\VURADEZ.GDB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const firebird::DatabaseAddress address = firebird::parseDatabaseAddress(c.text);
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
        EXPECT_EQ(address.path, c.path);
    }
}

}  // namespace
