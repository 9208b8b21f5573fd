// One change, one effect: passes and reverts of one database that run at
// once, each in its own connection, and a guard that believes the database
// over the journal. A till holds a row each of them must write, so the first
// is surely still running when the second starts; each case ends with every
// price changed exactly once (or put back exactly once) and each side told
// what happened.
#include "JournalTestFixture.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "journal/JournalCheck.h"
#include "journal/JournalLock.h"
#include "journal/Revert.h"
#include "journal/RunningMark.h"
#include "support/TempFolder.h"

namespace {

using journal::GuardFinding;
using Verdict = journal::GuardFinding::Verdict;

// A till selling PLU 1002: its row is held until released.
class HoldingTill {
public:
    explicit HoldingTill(const firebird::ConnectionParams& params)
    {
        session_.connect(params);
        session_.startTransaction();
        firebird::Query sale(session_);
        sale.runStatement("UPDATE MAS_PLU SET M_NAME = 'sold' WHERE M_CODE = '1002'");
    }
    void release() { session_.rollback(); }

private:
    firebird::DatabaseSession session_;
};

void waitForRunning(const std::filesystem::path& folder, std::size_t count)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (journal::runningPasses(folder).size() < count) {
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "nothing started running in " << folder;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Work on a connection of its own, in a thread of its own.
class Worker {
public:
    explicit Worker(std::function<void(firebird::DatabaseSession&)> work)
        : thread_([this, work = std::move(work)] {
              try {
                  work(session_);
              } catch (const std::exception& e) {
                  failure_ = e.what();
              }
          })
    {
    }
    ~Worker()
    {
        if (thread_.joinable()) thread_.join();
    }
    std::string join()
    {
        thread_.join();
        return failure_;
    }

private:
    firebird::DatabaseSession session_;
    std::string failure_;
    std::thread thread_;
};

class ConcurrentChangeTest : public journal_test::JournalTest {
protected:
    void SetUp() override
    {
        fill(journal_test::PriceColumn::Double);
        original = allRows();
        // The prices one pass gives, then back to the start.
        const std::filesystem::path first = journaledPass();
        once = allRows();
        journal::revertJournal(journal::checkRevertable(first, session), session);
        ASSERT_EQ(allRows(), original);
        std::filesystem::remove_all(journals);
        change = header();
    }

    // The guard, then the pass, on this connection.
    GuardFinding guardedPass(firebird::DatabaseSession& connection, const std::filesystem::path& folder,
                             bool repeat = false)
    {
        connection.connect(db.connectionParams());
        journal::GuardedStart start =
            journal::startChange(folder, connection, change, [&](const GuardFinding&) { return repeat; });
        if (start.journal) {
            pass_test::RecordingObserver watcher;
            journal::runJournaledPass(connection, settings, watcher, *start.journal);
        }
        return start.finding;
    }

    journal::RevertResult revert(firebird::DatabaseSession& connection, const std::filesystem::path& file)
    {
        if (!connection.connected()) connection.connect(db.connectionParams());
        return journal::revertJournal(journal::checkRevertable(file, connection), connection);
    }

    std::vector<std::string> original, once;
    journal::JournalInfo change;
    std::filesystem::path otherJournals = db.folder() / "other-journal";
};

TEST_F(ConcurrentChangeTest, APassRunningFromTheSameFolderIsSeenAndNotRepeated)
{
    HoldingTill till(db.connectionParams());
    GuardFinding first;
    Worker running([&](firebird::DatabaseSession& connection) { first = guardedPass(connection, journals); });
    waitForRunning(journals, 1);

    firebird::DatabaseSession second;
    const GuardFinding found = guardedPass(second, journals, true);
    EXPECT_EQ(found.verdict, Verdict::Running);
    const std::string said = journal::runningText(found.running);
    EXPECT_EQ(said.rfind("being made right now, since ", 0), 0u) << said;
    EXPECT_NE(said.find("(process " + std::to_string(::getpid()) + " on "), std::string::npos) << said;
    // History shows it at work, as its mark tells (its journal has no trailer yet).
    const journal::JournalListing atWork = journal::listJournals(journals);
    ASSERT_EQ(atWork.journals.size(), 1u);
    EXPECT_TRUE(atWork.journals[0].running);
    EXPECT_EQ(atWork.journals[0].started, found.running.started);
    EXPECT_EQ(atWork.journals[0].databaseId, change.databaseId);

    till.release();
    EXPECT_EQ(running.join(), "");
    EXPECT_EQ(first.verdict, Verdict::Clear);
    EXPECT_EQ(allRows(), once);
    const journal::JournalListing listing = journal::listJournals(journals);
    ASSERT_EQ(listing.journals.size(), 1u);
    EXPECT_EQ(listing.journals[0].state, journal::JournalState::Committed);
    EXPECT_FALSE(listing.journals[0].running);
    EXPECT_TRUE(journal::runningPasses(journals).empty());
}

TEST_F(ConcurrentChangeTest, ARevertRunningFromTheSameFolderStopsAnotherRevertAndThePass)
{
    const std::filesystem::path pass = journaledPass();
    HoldingTill till(db.connectionParams());
    journal::RevertResult undone;
    Worker reverting([&](firebird::DatabaseSession& connection) { undone = revert(connection, pass); });
    waitForRunning(journals, 1);

    firebird::DatabaseSession second;
    try {
        revert(second, pass);
        ADD_FAILURE() << "reverted twice at once";
    } catch (const journal::RevertRefused& e) {
        EXPECT_NE(std::string(e.what()).find("cannot be reverted now: its change is being reverted right now"),
                  std::string::npos)
            << e.what();
    }
    firebird::DatabaseSession third;
    EXPECT_EQ(guardedPass(third, journals, true).verdict, Verdict::Running);

    till.release();
    EXPECT_EQ(reverting.join(), "");
    EXPECT_EQ(undone.restored, 5);
    EXPECT_EQ(allRows(), original);
}

// Two copies of one journal in two folders, reverted at once: the prices come
// back once; the revert that finds them back already says so and is not
// recorded, and each folder's guard then lets the change be made again.
TEST_F(ConcurrentChangeTest, TwoRevertsFromCopiesOfOneJournalPutThePricesBackOnce)
{
    const std::filesystem::path pass = journaledPass();
    std::filesystem::create_directories(otherJournals);
    const std::filesystem::path copy = otherJournals / pass.filename();
    std::filesystem::copy_file(pass, copy);

    HoldingTill till(db.connectionParams());
    journal::RevertResult here, there;
    Worker fromHere([&](firebird::DatabaseSession& connection) { here = revert(connection, pass); });
    Worker fromThere([&](firebird::DatabaseSession& connection) { there = revert(connection, copy); });
    waitForRunning(journals, 1);
    waitForRunning(otherJournals, 1);
    till.release();
    EXPECT_EQ(fromHere.join(), "");
    EXPECT_EQ(fromThere.join(), "");
    EXPECT_EQ(allRows(), original);

    ASSERT_NE(here.recorded(), there.recorded());
    const journal::RevertResult& won = here.recorded() ? here : there;
    const journal::RevertResult& late = here.recorded() ? there : here;
    EXPECT_EQ(won.restored, 5);
    EXPECT_EQ(late.restored, 0);
    EXPECT_EQ(late.alreadyReverted, 5);
    EXPECT_EQ(late.leftAloneCount, 0);
    const journal::JournalInfo lateJournal = journal::readJournalInfo(late.journal);
    EXPECT_EQ(lateJournal.state, journal::JournalState::RolledBack);
    EXPECT_EQ(lateJournal.stateNote, "nothing to put back: 5 prices already held their old price, 0 had changed since");
    const std::filesystem::path lateFolder = late.journal.parent_path();
    EXPECT_EQ(journal::readJournalInfo(lateFolder / pass.filename()).state, journal::JournalState::Committed);

    // Each folder's guard: the change is not in effect.
    for (const std::filesystem::path& folder : {journals, otherJournals}) {
        SCOPED_TRACE(folder.string());
        const GuardFinding found = journal::checkChange(folder, session, change);
        EXPECT_EQ(found.verdict, Verdict::Clear);
        EXPECT_EQ(found.notes.size(), folder == lateFolder ? 1u : 0u);
    }
}

// The database holds the journal's old prices (a revert made from a copy of
// the journal elsewhere, an older copy of the database put back): the guard
// says so and lets the change be made, once.
TEST_F(ConcurrentChangeTest, OldPricesBehindTheJournalsBackLetTheChangeBeMadeOnce)
{
    const std::vector<std::pair<const char*, std::function<void(const std::filesystem::path&)>>> ways = {
        {"reverted from a copy of the journal",
         [&](const std::filesystem::path& pass) {
             std::filesystem::create_directories(otherJournals);
             const std::filesystem::path copy = otherJournals / pass.filename();
             std::filesystem::copy_file(pass, copy, std::filesystem::copy_options::overwrite_existing);
             revert(session, copy);
         }},
        {"old prices put back by hand",
         [&](const std::filesystem::path& pass) {
             for (const journal::JournalRow& row : journal::readJournal(pass).rows)
                 db.execute("UPDATE " + row.table + " SET M_Price = " + row.before + " WHERE M_MENUCODE = '" +
                            row.menuCode + "' AND M_CODE = '" + row.code + "'");
         }},
    };
    for (const auto& [how, putBack] : ways) {
        SCOPED_TRACE(how);
        std::filesystem::remove_all(journals);
        std::filesystem::remove_all(otherJournals);
        const std::filesystem::path pass = journaledPass();
        putBack(pass);
        ASSERT_EQ(allRows(), original);

        firebird::DatabaseSession again;
        const GuardFinding found = guardedPass(again, journals);
        EXPECT_EQ(found.verdict, Verdict::Clear);
        ASSERT_EQ(found.notes.size(), 1u);
        EXPECT_EQ(found.notes[0], "the journal of " + journal::displayTime(journal::readJournalInfo(pass).appliedAt()) +
                                      " (" + pass.filename().string() +
                                      ") says applied, but the database holds the old prices");
        EXPECT_EQ(allRows(), once);
        firebird::DatabaseSession third;
        EXPECT_EQ(guardedPass(third, journals).verdict, Verdict::InEffect);
        EXPECT_EQ(allRows(), once);
        journal::revertJournal(journal::checkRevertable(journal::listJournals(journals).journals[0].file, session), session);
    }
}

// The database shows the change on some prices and not on others: the guard
// says what it found and leaves the choice to the operator.
TEST_F(ConcurrentChangeTest, AMixedDatabaseIsNeverGuessed)
{
    const std::filesystem::path pass = journaledPass();
    db.execute("UPDATE MAS_PLU SET M_Price = 10.60 WHERE M_CODE = '1001'");
    db.execute("UPDATE MAS_DEPARTMENT SET M_Price = 2.12 WHERE M_CODE = '5'");
    const std::vector<std::string> mixed = allRows();

    const GuardFinding found = journal::checkChange(journals, session, change);
    EXPECT_EQ(found.verdict, Verdict::Mixed);
    EXPECT_EQ(found.journal.file, pass);
    EXPECT_EQ(found.shows.newPrices, 3);
    EXPECT_EQ(found.shows.oldPrices, 2);
    EXPECT_NE(journal::mixedText(found).find("says applied, but the database holds its new prices on 3 and its old "
                                             "prices on 2 of 5 prices looked at"),
              std::string::npos)
        << journal::mixedText(found);

    firebird::DatabaseSession declined;
    EXPECT_EQ(guardedPass(declined, journals, false).verdict, Verdict::Mixed);
    EXPECT_EQ(allRows(), mixed);
    EXPECT_EQ(journal::listJournals(journals).journals.size(), 1u);
}

}  // namespace

namespace {

// Programs take turns per database: another store's program never waits.
TEST(JournalLockTest, HeldPerDatabase)
{
    TempFolder folder;
    journal::JournalLock held(folder.path(), "local:/srv/store1/VURADEZ.GDB");
    EXPECT_NO_THROW(journal::JournalLock(folder.path(), "local:/srv/store2/VURADEZ.GDB", std::chrono::milliseconds(0)));
    EXPECT_THROW(journal::JournalLock(folder.path(), "local:/srv/store1/VURADEZ.GDB", std::chrono::milliseconds(50)),
                 journal::JournalError);
    held.unlock();
    EXPECT_NO_THROW(journal::JournalLock(folder.path(), "local:/srv/store1/VURADEZ.GDB", std::chrono::milliseconds(0)));
}

}  // namespace
