// Whether the change about to be made was made before: the same database
// (however it is named), tax code, "XJ series" and rates, committed and not
// reverted.
#include "JournalTestFixture.h"

#include "journal/JournalFolder.h"
#include "journal/Revert.h"
#include "platform/ThisProcess.h"

namespace {

// The floating column alone is enough here, as the tests compare changes and databases, not
// prices.
class RepeatGuardTest : public journal_test::JournalTest {
protected:
    void SetUp() override { fill(journal_test::PriceColumn::Double); }

    // Builds a fresh header on each call, so a test can alter one setting and simply ask again.
    std::optional<journal::JournalInfo> applied() { return journal::findAppliedChange(journals, session, header()); }
};

// One pass is made, then each part of the change is varied alone to show that it counts.
TEST_F(RepeatGuardTest, FindsTheSameCommittedChangeOnly)
{
    EXPECT_FALSE(applied());
    const std::filesystem::path pass = journaledPass();
    const auto found = applied();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->file, pass);
    // The five rows with the matching tax code: the department, PLUs 1001, 1002 and 1003, and the
    // scan row.
    EXPECT_EQ(found->listedTotal(), 5);

    settings.change.newRate = 8;
    EXPECT_FALSE(applied()) << "another new rate";
    // Each setting is put back before the next is altered, so a miss can be blamed on one
    // difference.
    settings.change.newRate = 7;
    settings.change.taxCode = "2";
    EXPECT_FALSE(applied()) << "another tax code";
    settings.change.taxCode = "1";
    settings.change.xjSeries = true;
    EXPECT_FALSE(applied()) << "the XJ series";
}

// The first revert takes the change out of the database, so making it again is no repeat.
// Reverting that revert brings the new prices back, and the pass counts as applied once more.
TEST_F(RepeatGuardTest, ARevertedChangeCountsAgainOnlyWhenItsRevertIsUndone)
{
    const std::filesystem::path pass = journaledPass();
    const journal::RevertResult undo = journal::revertJournal(journal::checkRevertable(pass, session), session);
    EXPECT_FALSE(applied());
    // The revert's own journal is what gets reverted here, not the pass's.
    journal::revertJournal(journal::checkRevertable(undo.journal, session), session);
    EXPECT_TRUE(applied());
}

// The pass is journaled under the plain path, then looked for through a symbolic link with a
// doubled slash and through a relative path.
TEST_F(RepeatGuardTest, TheDatabaseIsKnownHoweverItsPathIsWritten)
{
    journaledPass();
    const std::filesystem::path link = db.folder().parent_path() / (db.folder().filename().string() + "-link");
    std::filesystem::create_directory_symlink(db.folder(), link);
    const std::filesystem::path previous = std::filesystem::current_path();
    // The relative name starts at the folder's parent. The working directory belongs to the whole
    // process, so it is put back at the end for the tests that follow.
    std::filesystem::current_path(db.folder().parent_path());
    for (const std::string& name : {link.string() + "//VURADEZ.GDB", db.folder().filename().string() + "/VURADEZ.GDB"}) {
        SCOPED_TRACE(name);
        // header leaves a connected session as it is, so without this the database would still be
        // open under its earlier name.
        session.disconnect();
        session.connect({"BVTTOY", "", name});
        EXPECT_EQ(firebird::databaseIdentity(session, name).id, header().databaseId);
        EXPECT_TRUE(applied());
    }
    std::filesystem::current_path(previous);
    // Removes the link itself, not the folder it points to.
    std::filesystem::remove(link);
}

// An id as any version wrote it, in today's form: this machine under any of
// its names is "local", another server its address, the default port left out.
TEST(DatabaseAddressTest, IdsOfEveryVersionInTodaysForm)
{
    // Asked for at run time, because the cases need the name of whichever machine runs the test.
    const std::string here = platform::hostName();
    // The whole 127 network is this machine, and 127.1 is a short form of 127.0.0.1. A local id
    // loses its port whatever it is, while a server's loses 3050 and keeps 3051, which may be
    // another server on the same host. A Windows path on a server is put in lower case; a local id
    // is left as written.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"local:/srv/x/VURADEZ.GDB", "local:/srv/x/VURADEZ.GDB"},
        {"localhost/3051:/srv/x/VURADEZ.GDB", "local:/srv/x/VURADEZ.GDB"},
        {"127.0.0.1:/srv/x/VURADEZ.GDB", "local:/srv/x/VURADEZ.GDB"},
        {"127.1/3311:/srv/x/VURADEZ.GDB", "local:/srv/x/VURADEZ.GDB"},
        {"127.200.3.4:/srv/x/VURADEZ.GDB", "local:/srv/x/VURADEZ.GDB"},
        {"[::1]/3051:/srv/x/VURADEZ.GDB", "local:/srv/x/VURADEZ.GDB"},
        {here + "/3311:/srv/x/VURADEZ.GDB", "local:/srv/x/VURADEZ.GDB"},
        {"local:C:\\Db\\VURADEZ.GDB", "local:C:\\Db\\VURADEZ.GDB"},
        {"192.0.2.7/3050:/data/VURADEZ.GDB", "192.0.2.7:/data/VURADEZ.GDB"},
        {"192.0.2.7/3051:/data/VURADEZ.GDB", "192.0.2.7/3051:/data/VURADEZ.GDB"},
        {"192.0.2.7:C:\\Db\\VURADEZ.GDB", "192.0.2.7:c:\\db\\vuradez.gdb"},
        {"[2001:db8::7]/3051:/data/VURADEZ.GDB", "[2001:db8::7]/3051:/data/VURADEZ.GDB"},
    };
    for (const auto& [id, today] : cases) EXPECT_EQ(firebird::canonicalDatabaseId(id), today) << id;
}

// Any one of several matches is enough to make two identities the same database, but a path shared
// by two servers is not.
TEST(DatabaseAddressTest, OneDatabaseByItsFileItsIdOrItsServer)
{
    const std::string here = platform::hostName();
    struct Case {
        const char* what;
        firebird::DatabaseIdentity a, b;
        bool same;
    };
    // An identity's strings are the id as named, the id after resolving, and a mark of the file,
    // empty for a server's. Equal marks join two paths, and different marks keep them apart. With
    // no marks, either an equal name or an equal resolved id will do, so a store is still known
    // after its address changes. An id standing alone is first brought to today's form.
    const Case cases[] = {
        {"a hard link", {"local:/srv/a/V.GDB", "local:/srv/a/V.GDB", "pc:1:7"},
         {"local:/srv/b/V.GDB", "local:/srv/b/V.GDB", "pc:1:7"}, true},
        {"two files", {"local:/srv/a/V.GDB", "local:/srv/a/V.GDB", "pc:1:7"},
         {"local:/srv/b/V.GDB", "local:/srv/b/V.GDB", "pc:1:8"}, false},
        {"a store whose address changed", {"store7:/data/V.GDB", "192.0.2.7:/data/V.GDB", ""},
         {"store7:/data/V.GDB", "192.0.2.9:/data/V.GDB", ""}, true},
        {"two names of one server", {"store7:/data/V.GDB", "192.0.2.7:/data/V.GDB", ""},
         {"192.0.2.7:/data/V.GDB", "192.0.2.7:/data/V.GDB", ""}, true},
        {"two servers, one path", {"192.0.2.7:/data/V.GDB", "192.0.2.7:/data/V.GDB", ""},
         {"192.0.2.8:/data/V.GDB", "192.0.2.8:/data/V.GDB", ""}, false},
        {"an earlier version's id through this machine's name", {here + "/3311:/srv/a/V.GDB", "", ""},
         {"127.0.0.1/3311:/srv/a/V.GDB", "local:/srv/a/V.GDB", "pc:1:7"}, true},
        {"an earlier version's id, another file", {here + "/3311:/srv/a/V.GDB", "", ""},
         {"local:/srv/b/V.GDB", "local:/srv/b/V.GDB", "pc:1:8"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(firebird::sameDatabase(c.a, c.b), c.same) << c.what;
        // Asked both ways round, since the answer must not depend on which side came from the
        // journal.
        EXPECT_EQ(firebird::sameDatabase(c.b, c.a), c.same) << c.what;
    }
}

// Splits a text into host, port and path, where an empty host means a local file.
TEST(DatabaseAddressTest, TellsServersFromLocalFiles)
{
    struct Case {
        const char* text;
        const char* host;
        const char* port;
        const char* path;
    };
    // A colon alone does not make a server: in /srv/a:b it is part of the path, and after a single
    // letter it marks a drive. Behind a host the drive stays with the path, so store7:C:\Db splits
    // at the first colon. Brackets keep the colons of an IPv6 address together and are dropped
    // from the host. A port that is not given stays empty and is not filled in with the default.
    const Case cases[] = {
        {"/srv/store/VURADEZ.GDB", "", "", "/srv/store/VURADEZ.GDB"},
        {"relative/VURADEZ.GDB", "", "", "relative/VURADEZ.GDB"},
        {"/srv/a:b/VURADEZ.GDB", "", "", "/srv/a:b/VURADEZ.GDB"},
        {"C:\\Db\\VURADEZ.GDB", "", "", "C:\\Db\\VURADEZ.GDB"},
        {"store7:/data/VURADEZ.GDB", "store7", "", "/data/VURADEZ.GDB"},
        {"10.1.2.3/3051:/data/VURADEZ.GDB", "10.1.2.3", "3051", "/data/VURADEZ.GDB"},
        {"store7:C:\\Db\\VURADEZ.GDB", "store7", "", "C:\\Db\\VURADEZ.GDB"},
        {"[::1]/3051:/data/VURADEZ.GDB", "::1", "3051", "/data/VURADEZ.GDB"},
        {"[2001:db8::7]:/data/VURADEZ.GDB", "2001:db8::7", "", "/data/VURADEZ.GDB"},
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
