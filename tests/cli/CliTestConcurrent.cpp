// Two runs of the program on one store through its server at once, and a
// store whose prices no longer are what its journal says: every price is
// changed (or put back) exactly once and each run says what happened. A till
// holds a row both runs must write, so the first is surely still at work when
// the second starts.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "../update/UpdatePassTestFixture.h"
#include "CliTestFixture.h"
#include "journal/RunningMark.h"
#include "support/FirebirdServer.h"

namespace {

using test_support::FirebirdServer;
using test_support::TempDatabase;

class ConcurrentRuns : public cli_test::CliTest {
protected:
    void SetUp() override
    {
        {
            // What one pass gives, worked out on a twin in this process.
            TempDatabase twin(TempDatabase::Contents::SchemaAndDemoData);
            firebird::DatabaseSession session;
            session.connect(twin.connectionParams());
            pass_test::RecordingObserver taxCodeOne;
            ASSERT_EQ(update::runUpdatePass(session, {{6, 7, "1"}}, taxCodeOne), update::PassOutcome::Completed);
            once = cli_test::storedRows(twin.adminSession());
        }
        store.serveThrough(server);
        original = cli_test::storedRows(store.adminSession());
        ASSERT_NE(original, once);
    }

    std::vector<std::string> applyArguments(const std::filesystem::path& folder)
    {
        return change({"apply", "--db", server.connectionString(store.path()), "--yes", "--journal-dir", folder.string()});
    }
    cli_test::ProgramResult program(const std::vector<std::string>& arguments)
    {
        return run(arguments, {{{"ISC_USER", "BVTTOY"}, {"ISC_PASSWORD", server.password(FirebirdServer::kProgramUser)}}, {}});
    }
    std::future<cli_test::ProgramResult> started(const std::vector<std::string>& arguments)
    {
        return std::async(std::launch::async, [this, arguments] { return program(arguments); });
    }

    // A till selling PLU 01/1005, which the change reprices.
    void holdARow()
    {
        till.connect(store.connectionParams());
        till.startTransaction({false, 1});
        firebird::Query(till).runStatement("UPDATE MAS_PLU SET M_NAME = 'ON SALE' WHERE M_MENUCODE = '01' AND M_CODE = '1005'");
    }

    static void waitForRunning(const std::filesystem::path& folder)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (journal::runningPasses(folder).empty()) {
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "nothing started running in " << folder;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    FirebirdServer& server = FirebirdServer::shared();
    TempDatabase store{TempDatabase::Contents::SchemaAndDemoData};
    firebird::DatabaseSession till;
    std::map<cli_test::RowKey, cli_test::StoredRow> original, once;
    std::filesystem::path otherJournals = home / "other-journal";
};

TEST_F(ConcurrentRuns, TwoAppliesFromOneJournalFolderChangeEachPriceOnce)
{
    holdARow();
    auto first = started(applyArguments(journals));
    waitForRunning(journals);
    const auto second = program(applyArguments(journals));
    till.rollback();
    const auto firstResult = first.get();

    EXPECT_EQ(firstResult.exitStatus, 0) << firstResult.out << firstResult.err;
    EXPECT_NE(firstResult.out.find("applied, journal pass-"), std::string::npos) << firstResult.out;
    EXPECT_EQ(second.exitStatus, 4) << second.out << second.err;
    EXPECT_NE(second.out.find("skipped: this change is being made right now, since "), std::string::npos) << second.out;
    EXPECT_NE(second.out.find(", by update-selling-price apply (process "), std::string::npos) << second.out;
    EXPECT_EQ(cli_test::storedRows(store.adminSession()), once);
    ASSERT_EQ(cli_test::journalFiles(journals).size(), 1u);
    EXPECT_EQ(journal::readJournalInfo(cli_test::journalFiles(journals)[0]).program, "update-selling-price apply");
}

// The journal copied to a second folder and reverted from both at once: the
// prices come back once; the later revert says it found them back already
// and is not recorded as the revert.
TEST_F(ConcurrentRuns, TwoRevertsFromCopiesOfOneJournalPutThePricesBackOnce)
{
    const auto apply = program(applyArguments(journals));
    ASSERT_EQ(apply.exitStatus, 0) << apply.out << apply.err;
    const std::filesystem::path pass = cli_test::journalFiles(journals).at(0);
    std::filesystem::create_directories(otherJournals);
    std::filesystem::copy_file(pass, otherJournals / pass.filename());

    holdARow();
    auto here = started({"revert", pass.string(), "--yes"});
    auto there = started({"revert", (otherJournals / pass.filename()).string(), "--yes"});
    waitForRunning(journals);
    waitForRunning(otherJournals);
    till.rollback();
    const auto results = std::vector{here.get(), there.get()};

    EXPECT_EQ(cli_test::storedRows(store.adminSession()), original);
    int restored = 0, foundBack = 0;
    for (const auto& result : results) {
        if (result.exitStatus == 0 && result.err.find("restored ") != std::string::npos) ++restored;
        if (result.exitStatus == 4 &&
            result.err.find("nothing to put back: ") != std::string::npos &&
            result.err.find("prices already held their old value (reverted elsewhere") != std::string::npos &&
            result.err.find("this revert is not recorded as one") != std::string::npos)
            ++foundBack;
    }
    EXPECT_EQ(restored, 1) << results[0].err << results[1].err;
    EXPECT_EQ(foundBack, 1) << results[0].err << results[1].err;

    // Where the later revert ran, the pass's journal still says applied: the
    // guard finds the old prices and makes the change again, once.
    const std::filesystem::path lateFolder = results[0].exitStatus == 4 ? journals : otherJournals;
    const auto again = program(applyArguments(lateFolder));
    EXPECT_EQ(again.exitStatus, 0) << again.out << again.err;
    EXPECT_NE(again.out.find(") says applied, but the database holds the old prices: applying"), std::string::npos)
        << again.out;
    EXPECT_EQ(cli_test::storedRows(store.adminSession()), once);
}

TEST_F(ConcurrentRuns, TwoRevertsFromOneJournalFolderPutThePricesBackOnce)
{
    const auto apply = program(applyArguments(journals));
    ASSERT_EQ(apply.exitStatus, 0) << apply.out << apply.err;
    const std::filesystem::path pass = cli_test::journalFiles(journals).at(0);

    holdARow();
    auto first = started({"revert", pass.string(), "--yes"});
    waitForRunning(journals);
    const auto second = program({"revert", pass.string(), "--yes"});
    till.rollback();
    const auto firstResult = first.get();

    EXPECT_EQ(firstResult.exitStatus, 0) << firstResult.err;
    EXPECT_NE(firstResult.err.find("restored "), std::string::npos) << firstResult.err;
    EXPECT_EQ(second.exitStatus, 1) << second.err;
    EXPECT_NE(second.err.find("cannot be reverted now: its change is being reverted right now, since "),
              std::string::npos)
        << second.err;
    EXPECT_NE(second.err.find("by update-selling-price revert (process "), std::string::npos) << second.err;
    EXPECT_EQ(cli_test::storedRows(store.adminSession()), original);
}

// The loser of two reverts of one run finds its store being reverted by the
// other: skipped, and the run not failed for it.
TEST_F(ConcurrentRuns, TwoRevertsOfOneRunRevertEachStoreOnceAndNeitherFails)
{
    const std::filesystem::path report = home / "run.csv";
    auto applying = applyArguments(journals);
    applying.insert(applying.end(), {"--report", report.string()});
    const auto apply = program(applying);
    ASSERT_EQ(apply.exitStatus, 0) << apply.out << apply.err;

    holdARow();
    const std::vector<std::string> revert = {"revert", "--run", report.string(), "--journal-dir", journals.string(), "--yes"};
    auto first = started(revert);
    waitForRunning(journals);
    const auto second = program(revert);
    till.rollback();
    const auto firstResult = first.get();

    EXPECT_EQ(firstResult.exitStatus, 0) << firstResult.out << firstResult.err;
    EXPECT_NE(firstResult.out.find("reverted pass-"), std::string::npos) << firstResult.out;
    EXPECT_EQ(second.exitStatus, 4) << second.out << second.err;
    EXPECT_NE(second.out.find("skipped: being reverted right now, since "), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("by update-selling-price revert (process "), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("0 reverted, 1 skipped, 0 failed"), std::string::npos) << second.out;
    EXPECT_EQ(cli_test::storedRows(store.adminSession()), original);
}

// Some prices put back by hand: the store is skipped with what was found.
// All put back: the change is made again, once, and the run says why.
TEST_F(ConcurrentRuns, TheGuardBelievesTheDatabase)
{
    const auto apply = program(applyArguments(journals));
    ASSERT_EQ(apply.exitStatus, 0) << apply.out << apply.err;
    const std::filesystem::path pass = cli_test::journalFiles(journals).at(0);
    const std::vector<journal::JournalRow> rows = journal::readJournal(pass).rows;
    ASSERT_GT(rows.size(), 4u);
    auto putBack = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            store.execute("UPDATE " + rows[i].table + " SET M_Price = " + rows[i].before + " WHERE M_MENUCODE = '" +
                          rows[i].menuCode + "' AND M_CODE = '" + rows[i].code + "'");
    };

    putBack(0, rows.size() / 2);
    const auto mixed = cli_test::storedRows(store.adminSession());
    const auto skipped = program(applyArguments(journals));
    EXPECT_EQ(skipped.exitStatus, 4) << skipped.out << skipped.err;
    EXPECT_NE(skipped.out.find("skipped: the journal of "), std::string::npos) << skipped.out;
    EXPECT_NE(skipped.out.find("says applied, but the database holds its new prices on "), std::string::npos) << skipped.out;
    EXPECT_EQ(cli_test::storedRows(store.adminSession()), mixed);

    putBack(rows.size() / 2, rows.size());
    EXPECT_EQ(cli_test::storedRows(store.adminSession()), original);
    const auto applied = program(applyArguments(journals));
    EXPECT_EQ(applied.exitStatus, 0) << applied.out << applied.err;
    EXPECT_NE(applied.out.find("says applied, but the database holds the old prices: applying"), std::string::npos)
        << applied.out;
    EXPECT_EQ(cli_test::storedRows(store.adminSession()), once);
}

}  // namespace
