// A pass killed between writing its journal and its commit (or right after
// the commit) leaves a pending journal; the repeat guard and the revert decide
// it from the database.
#include "JournalTestFixture.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

#include "journal/JournalFolder.h"
#include "journal/Revert.h"

extern char** environ;

namespace {

class CrashTest : public journal_test::JournalTest {
protected:
    void SetUp() override { fill(journal_test::PriceColumn::Double); }

    // Runs the dying pass in a process of its own; returns its journal.
    std::filesystem::path crashAt(const std::string& point)
    {
        db.disconnectAdmin();  // the embedded engine lets one process at a time hold the file
        session.disconnect();
        const std::string database = db.path().string(), folder = journals.string();
        const char* argv[] = {JOURNAL_CRASHING_PASS, database.c_str(), folder.c_str(), point.c_str(), nullptr};
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        const journal::JournalListing listing = journal::listJournals(journals);
        EXPECT_EQ(listing.journals.size(), 1u);
        EXPECT_EQ(listing.journals.at(0).state, journal::JournalState::Pending);
        return listing.journals.at(0).file;
    }
};

TEST_F(CrashTest, KilledBeforeTheCommitChangedNothingAndIsNoRepeat)
{
    const auto before = allRows();
    const std::filesystem::path pass = crashAt("before-commit");
    EXPECT_EQ(allRows(), before);
    EXPECT_FALSE(journal::findAppliedChange(journals, session, header()));
    EXPECT_EQ(journal::readJournal(pass).info.state, journal::JournalState::RolledBack);
    EXPECT_THROW(journal::checkRevertable(pass, session), journal::RevertRefused);
}

TEST_F(CrashTest, KilledAfterTheCommitIsARepeatAndCanBeReverted)
{
    const auto before = allRows();
    const std::filesystem::path pass = crashAt("after-commit");
    EXPECT_NE(allRows(), before);
    const auto found = journal::findAppliedChange(journals, session, header());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->file, pass);
    EXPECT_EQ(journal::readJournal(pass).info.state, journal::JournalState::Committed);
    journal::revertJournal(journal::checkRevertable(pass, session), session);
    EXPECT_EQ(allRows(), before);
}

}  // namespace
