// Tills keep selling while the pass runs: other connections change and
// commit rows the pass reprices. The pass must complete, keep their changes,
// and never write a price worked out from one that is no longer stored.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "UpdatePassTestFixture.h"

namespace {

using pass_test::ItemRow;
using update::PassOutcome;

// Runs a till's step when the pass reaches a given point.
class TillObserver : public pass_test::RecordingObserver {
public:
    // As the pass begins to read a table: after its view of the database was taken.
    std::map<std::string, std::function<void()>> onTableStarted;
    // After the first row of a table is read: it was priced, not yet written.
    std::map<std::string, std::function<void()>> afterFirstRowOf;
    std::function<void()> onWritingStarted;

    void phaseStarted(update::PassPhase started) override
    {
        RecordingObserver::phaseStarted(started);
        if (started == update::PassPhase::Writing && onWritingStarted) onWritingStarted();
    }
    void tableStarted(const std::string& table) override
    {
        current_ = table;
        first_ = phase == update::PassPhase::Reading;
        RecordingObserver::tableStarted(table);
        if (!first_) return;
        if (auto step = onTableStarted.find(table); step != onTableStarted.end()) step->second();
    }
    void rowDone() override
    {
        RecordingObserver::rowDone();
        if (!first_) return;
        first_ = false;
        if (auto step = afterFirstRowOf.find(current_); step != afterFirstRowOf.end()) step->second();
    }

private:
    std::string current_;
    bool first_ = false;
};

class ConcurrentTillTest : public pass_test::UpdatePassTest {
protected:
    void SetUp() override
    {
        insert({"MAS_DEPARTMENT", "01", "5", "10.60", "00000001"});
        insert({"MAS_PLU", "01", "1001", "10.60", "00000001"});
        insert({"MAS_SCAN_PLU", "01", "S1", "5.00", "01", "5"});
        till.connect(db.connectionParams());
    }

    update::PassOutcome runWithTill()
    {
        session.connect(db.connectionParams());
        return update::runUpdatePass(session, settings, tillObserver);
    }

    // A sale on the till: its own statement, committed at once.
    void sell(const std::string& statement)
    {
        firebird::Query sale(till);
        sale.runStatement(statement);
    }

    std::string name(const std::string& table, const std::string& code)
    {
        return db.scalar("SELECT M_NAME FROM " + table + " WHERE M_CODE = '" + code + "'");
    }

    firebird::DatabaseSession till;
    TillObserver tillObserver;
};

TEST_F(ConcurrentTillTest, RowsChangedAndCommittedByATillAreRepricedAndKeepTheTillsChange)
{
    // Committed after the pass began, before it read the row ...
    tillObserver.onTableStarted["MAS_PLU"] = [&] { sell("UPDATE MAS_PLU SET M_NAME = 'sold' WHERE M_CODE = '1001'"); };
    // ... and after it read the row, before it wrote it.
    tillObserver.afterFirstRowOf["MAS_SCAN_PLU"] = [&] {
        sell("UPDATE MAS_SCAN_PLU SET M_NAME = 'sold' WHERE M_CODE = 'S1'");
    };
    ASSERT_EQ(runWithTill(), PassOutcome::Completed);
    EXPECT_EQ(storedPrice("MAS_PLU", "01", "1001"), 10.7);
    EXPECT_EQ(storedPrice("MAS_SCAN_PLU", "01", "S1"), 5.029);
    EXPECT_EQ(name("MAS_PLU", "1001"), "sold");
    EXPECT_EQ(name("MAS_SCAN_PLU", "S1"), "sold");
}

TEST_F(ConcurrentTillTest, APriceChangedAfterThePassReadItIsRepricedFromTheNewPrice)
{
    // The pass read 10.60; the back office commits 21.20 before the write.
    tillObserver.afterFirstRowOf["MAS_PLU"] = [&] { sell("UPDATE MAS_PLU SET M_Price = 21.20 WHERE M_CODE = '1001'"); };
    ASSERT_EQ(runWithTill(), PassOutcome::Completed);
    // 21.20 / 1.06 = 20.00 -> 21.4, never 10.7 from the price that was replaced.
    EXPECT_EQ(storedPrice("MAS_PLU", "01", "1001"), 21.4);
}

TEST_F(ConcurrentTillTest, ARowThatLeavesTheSelectionMeanwhileIsLeftAsTheTillLeftIt)
{
    // Moved to tax code 2 after the pass read it: no longer one to reprice.
    tillObserver.afterFirstRowOf["MAS_PLU"] = [&] {
        sell("UPDATE MAS_PLU SET M_Price = 3.00, M_PROGRAM = '00000002' WHERE M_CODE = '1001'");
    };
    ASSERT_EQ(runWithTill(), PassOutcome::Completed);
    EXPECT_EQ(storedPrice("MAS_PLU", "01", "1001"), 3.0);
    EXPECT_EQ(storedPrice("MAS_DEPARTMENT", "01", "5"), 10.7);
}

TEST_F(ConcurrentTillTest, ARowHeldAndCommittedWithinTheWaitIsUpdatedAfterTheCommit)
{
    // The till holds the PLU (a sale not yet committed) and commits it 300 ms
    // after the pass has begun writing.
    till.startTransaction();
    firebird::Query sale(till);
    sale.runStatement("UPDATE MAS_PLU SET M_NAME = 'sold' WHERE M_CODE = '1001'");
    std::thread commitLater;
    tillObserver.onWritingStarted = [&] {
        commitLater = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            till.commit();
        });
    };
    const auto outcome = runWithTill();
    commitLater.join();
    ASSERT_EQ(outcome, PassOutcome::Completed);
    EXPECT_EQ(storedPrice("MAS_PLU", "01", "1001"), 10.7);
    EXPECT_EQ(name("MAS_PLU", "1001"), "sold");
}

}  // namespace
