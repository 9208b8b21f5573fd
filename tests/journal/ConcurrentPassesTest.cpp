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
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "firebird/DatabaseSession.h"
#include "firebird/Query.h"
#include "journal/Journal.h"
#include "support/FirebirdServer.h"
#include "support/OtherPass.h"
#include "support/TempDatabase.h"
#include "support/TempFolder.h"
#include "update/UpdatePass.h"

namespace {

using test_support::FirebirdServer;
using test_support::TempDatabase;
using test_support::Moment;
using test_support::WatchedPass;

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

        test_support::OtherPassRun first, second;
        WatchedPass firstWatcher(kMatchingRows - 1), secondWatcher;
        Moment firstDone;
        std::jthread firstPass([&] {
            first = test_support::runOtherPass(db.connectionParams(), firstPc.path(), firstWatcher);
            firstDone.arrive();
        });
        ASSERT_TRUE(firstWatcher.rowsWritten.await()) << "the first pass never got to the held row";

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

        std::jthread secondPass(
            [&] { second = test_support::runOtherPass(db.connectionParams(), secondPc.path(), secondWatcher, GetParam().way); });
        ASSERT_TRUE(secondWatcher.writing.await()) << "the second pass never started writing";
        if (!c.firstCommitsWhileSecondReads) till.rollback();  // the first pass can finish now, then the second
        firstPass.join();
        secondPass.join();
        ASSERT_EQ(first.failure, "");
        ASSERT_EQ(second.failure, "");

        for (const auto& row : kMatching) EXPECT_EQ(price(row[0], row[1], row[2]), "10.7") << row[0] << " " << row[2];
        EXPECT_EQ(price("MAS_PLU", "01", "3001"), "10.6");
        EXPECT_EQ(first.report.outcome, update::PassOutcome::Completed);
        EXPECT_EQ(first.report.changedTotal(), std::int64_t(kMatchingRows));
        EXPECT_EQ(first.report.alreadyChangedTotal(), 0);
        EXPECT_EQ(second.report.alreadyChangedTotal(), std::int64_t(kMatchingRows));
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
            EXPECT_EQ(second.report.changedTotal(), 1);
            EXPECT_EQ(secondJournal.info.state, journal::JournalState::Committed);
            ASSERT_EQ(secondJournal.rows.size(), 1u);
            EXPECT_EQ(secondJournal.rows[0].code, "4001");
        } else {
            EXPECT_EQ(second.report.outcome, update::PassOutcome::AlreadyChanged);
            EXPECT_EQ(second.report.changedTotal(), 0);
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
