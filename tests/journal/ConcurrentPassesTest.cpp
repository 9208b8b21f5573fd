// Two passes of the same change on one database at once, each with its own
// journal folder (two back-office PCs), in process and through a server: every
// price is changed exactly once, and the pass that came second says that it
// found the change made, with both numbers where it changed some rows itself.
//
// The overlap is made certain, not left to timing: a till holds the last row
// in the write order, so the first pass has written every other row and
// waits there; the second pass reads (the first has not committed) and starts
// writing before the till lets go, or the till lets go while the second pass
// is between two tables of its reading.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "firebird/DatabaseAddress.h"
#include "firebird/DatabaseSession.h"
#include "firebird/Query.h"
#include "journal/Journal.h"
#include "journal/JournaledPass.h"
#include "support/FirebirdServer.h"
#include "support/TempDatabase.h"
#include "support/TempFolder.h"
#include "update/UpdatePass.h"

namespace {

using test_support::FirebirdServer;
using test_support::TempDatabase;
using Clock = std::chrono::steady_clock;

// Something one thread waits for and another makes happen; a wait that runs
// out fails the test instead of hanging it.
class Moment {
public:
    void arrive()
    {
        std::lock_guard lock(mutex_);
        arrived_ = true;
        changed_.notify_all();
    }
    bool await(std::chrono::seconds limit = std::chrono::seconds(60))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return arrived_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool arrived_ = false;
};

// Tax code 1; marks the moments the test waits for.
class PassWatcher : public update::PassObserver {
public:
    explicit PassWatcher(std::size_t rowsBeforeWaiting = 0) : rowsBeforeWaiting_(rowsBeforeWaiting) {}

    Moment writing;           // the view was read, writing begins
    Moment allButHeldWritten; // every row before the held one is written
    // Run as the reading of a table begins.
    std::function<void(const std::string& table)> onReading;

    void phaseStarted(update::PassPhase phase) override
    {
        writingPhase_ = phase == update::PassPhase::Writing;
        if (writingPhase_) writing.arrive();
    }
    void tableStarted(const std::string& table) override
    {
        if (!writingPhase_ && onReading) onReading(table);
    }
    void rowCountKnown(std::int64_t) override {}
    void rowDone() override
    {
        if (writingPhase_ && ++written_ == rowsBeforeWaiting_) allButHeldWritten.arrive();
    }
    std::string chosenTaxCode() override { return "1"; }

private:
    std::size_t rowsBeforeWaiting_;
    std::size_t written_ = 0;
    bool writingPhase_ = false;
};

// Every matching price is 10.60: 10.7 after the change once, 10.807 twice.
constexpr const char* kMatching[][3] = {
    {"MAS_DEPARTMENT", "01", "5"}, {"MAS_DEPARTMENT", "02", "5"}, {"MAS_PLU", "01", "1001"},
    {"MAS_PLU", "01", "1002"},     {"MAS_PLU", "02", "1001"},     {"MAS_SCAN_PLU", "01", "S1"},
    {"MAS_SCAN_PLU", "01", "S2"},
};
constexpr std::size_t kMatchingRows = std::size(kMatching);
// The last row in the write order, which the till holds.
constexpr const char* kHeldRow = "UPDATE MAS_SCAN_PLU SET M_NAME = 'ON SALE' WHERE M_MENUCODE = '01' AND M_CODE = 'S2'";

struct Connection {
    const char* name;
    bool throughServer;
    std::optional<update::WriteWay> way;  // of the second pass; unset: the cheapest
};

class ConcurrentPassesTest : public ::testing::TestWithParam<Connection> {
protected:
    void SetUp() override
    {
        for (const auto& row : kMatching) insert(row[0], row[1], row[2], "10.60", "00000001");
        insert("MAS_PLU", "01", "3001", "10.60", "00000002");  // another tax code: never touched
        if (GetParam().throughServer) db.serveThrough(FirebirdServer::shared());
    }

    void insert(const std::string& table, const std::string& menu, const std::string& code, const std::string& price,
                const std::string& program)
    {
        const bool scanned = table == "MAS_SCAN_PLU";
        db.execute("INSERT INTO " + table + " (M_MENUCODE, M_CODE, M_Price, M_PROGRAM" +
                   (scanned ? ", M_DEPARTMENT" : "") + ") VALUES ('" + menu + "', '" + code + "', " + price + ", '" +
                   (scanned ? "01" : program) + "'" + (scanned ? ", '5'" : "") + ")");
    }

    std::string price(const std::string& table, const std::string& menu, const std::string& code)
    {
        return db.scalar("SELECT M_Price FROM " + table + " WHERE M_MENUCODE = '" + menu + "' AND M_CODE = '" + code +
                         "'");
    }

    struct PassRun {
        firebird::DatabaseSession session;
        firebird::Query rows{session};
        update::PassReport report;
        std::filesystem::path journal;
        std::string failure;
    };

    void runPass(PassRun& run, PassWatcher& watcher, const std::filesystem::path& folder,
                 std::optional<update::WriteWay> way)
    {
        try {
            run.session.connect(db.connectionParams());
            journal::JournalInfo header;
            header.database = db.path().string();
            header.databaseId = firebird::databaseIdentity(run.session, header.database);
            header.user = "BVTTOY";
            header.taxCode = "1";
            header.oldRate = 6;
            header.newRate = 7;
            update::PassSettings settings{"6", "7"};
            settings.writeWay = way;
            run.report = journal::runJournaledPass(run.session, run.rows, settings, watcher, folder, header, &run.journal);
        } catch (const std::exception& e) {
            run.failure = e.what();
            // Whatever waits for this pass must not wait in vain.
            watcher.writing.arrive();
            watcher.allButHeldWritten.arrive();
        }
    }

    static std::string fileText(const std::filesystem::path& file)
    {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TempDatabase db;
    TempFolder firstPc, secondPc;
};

TEST_P(ConcurrentPassesTest, EveryPriceIsChangedOnceAndTheSecondPassSaysItFoundTheChangeMade)
{
    struct Case {
        const char* name;
        bool rowOnlyTheSecondSees;      // added between the two views
        bool firstCommitsWhileSecondReads;  // after its departments, before its PLUs
    };
    const Case cases[] = {
        {"whole change", false, false},
        {"all but one row", true, false},
        {"first commits while the second reads", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.execute("DELETE FROM MAS_PLU WHERE M_CODE = '4001'");
        for (const char* table : {"MAS_DEPARTMENT", "MAS_PLU", "MAS_SCAN_PLU"})
            db.execute(std::string("UPDATE ") + table + " SET M_Price = 10.60");

        firebird::DatabaseSession till;
        till.connect(db.connectionParams(FirebirdServer::kTestUser));
        till.startTransaction({false, 30});
        firebird::Query(till).runStatement(kHeldRow);

        PassRun first, second;
        PassWatcher firstWatcher(kMatchingRows - 1), secondWatcher;
        Moment firstDone;
        std::jthread firstPass([&] {
            runPass(first, firstWatcher, firstPc.path(), std::nullopt);
            firstDone.arrive();
        });
        ASSERT_TRUE(firstWatcher.allButHeldWritten.await()) << "the first pass never got to the held row";

        // Committed after the first pass's view was taken: the second pass
        // alone sees it, and changes it.
        if (c.rowOnlyTheSecondSees) insert("MAS_PLU", "01", "4001", "10.60", "00000001");
        if (c.firstCommitsWhileSecondReads) {
            // The second pass's departments were read; its PLUs must still be
            // read as they were then, not with the first pass's new prices.
            secondWatcher.onReading = [&](const std::string& table) {
                if (table != "MAS_PLU") return;
                till.rollback();
                EXPECT_TRUE(firstDone.await());
            };
        }

        std::jthread secondPass([&] { runPass(second, secondWatcher, secondPc.path(), GetParam().way); });
        ASSERT_TRUE(secondWatcher.writing.await()) << "the second pass never started writing";
        if (!c.firstCommitsWhileSecondReads) till.rollback();  // the first pass can finish now, then the second
        firstPass.join();
        secondPass.join();
        ASSERT_EQ(first.failure, "");
        ASSERT_EQ(second.failure, "");

        for (const auto& row : kMatching) EXPECT_EQ(price(row[0], row[1], row[2]), "10.7") << row[0] << " " << row[2];
        EXPECT_EQ(price("MAS_PLU", "01", "3001"), "10.6");
        EXPECT_EQ(first.report.outcome, update::PassOutcome::Completed);
        EXPECT_EQ(first.report.changed(), std::int64_t(kMatchingRows));
        EXPECT_EQ(first.report.alreadyChanged(), 0);
        EXPECT_EQ(second.report.alreadyChanged(), std::int64_t(kMatchingRows));
        EXPECT_EQ(second.report.tables[1].alreadyChanged, 3);

        // The journals: each pass's own rows, the second's count of rows found done.
        const journal::Journal firstJournal = journal::readJournal(first.journal);
        EXPECT_EQ(firstJournal.info.state, journal::JournalState::Committed);
        EXPECT_EQ(firstJournal.rows.size(), kMatchingRows);
        const journal::Journal secondJournal = journal::readJournal(second.journal);
        const std::string secondText = fileText(second.journal);
        EXPECT_NE(secondText.find("#rows,MAS_SCAN_PLU,0\r\n#already_changed,MAS_DEPARTMENT,2\r\n"
                                  "#already_changed,MAS_PLU,3\r\n#already_changed,MAS_SCAN_PLU,2\r\n"),
                  std::string::npos)
            << secondText;
        if (c.rowOnlyTheSecondSees) {
            EXPECT_EQ(price("MAS_PLU", "01", "4001"), "10.7");
            EXPECT_EQ(second.report.outcome, update::PassOutcome::Completed);
            EXPECT_EQ(second.report.changed(), 1);
            EXPECT_EQ(secondJournal.info.state, journal::JournalState::Committed);
            ASSERT_EQ(secondJournal.rows.size(), 1u);
            EXPECT_EQ(secondJournal.rows[0].code, "4001");
        } else {
            EXPECT_EQ(second.report.outcome, update::PassOutcome::AlreadyChanged);
            EXPECT_EQ(second.report.changed(), 0);
            EXPECT_EQ(secondJournal.info.state, journal::JournalState::RolledBack);
            EXPECT_EQ(secondJournal.info.stateNote, journal::kAlreadyChangedNote);
            EXPECT_TRUE(secondJournal.rows.empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Connections, ConcurrentPassesTest,
                         ::testing::Values(Connection{"InProcess", false, std::nullopt},
                                           Connection{"InProcessPackedBlocks", false, update::WriteWay::Packed},
                                           Connection{"ThroughServer", true, std::nullopt},
                                           Connection{"ThroughServerPackedBlocks", true, update::WriteWay::Packed}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
