// apply while another pass of the same change runs on the same database from
// its own journal folder (the window on the store's PC), through the store's
// server: every price ends changed once, and apply does not claim the other
// pass's work.
//
// A till holds the last row in the write order, so the other pass has written
// every other row and waits there; the till lets go once apply has read its
// view and begun writing (its writing transaction shows in the server's
// monitoring tables).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "CliTestFixture.h"
#include "firebird/DatabaseAddress.h"
#include "journal/JournaledPass.h"
#include "support/FirebirdServer.h"

namespace {

using test_support::FirebirdServer;
using test_support::TempDatabase;

// Tax code 1; tells when every row before the held one is written.
class OtherPass : public update::PassObserver {
public:
    void phaseStarted(update::PassPhase phase) override { writing_ = phase == update::PassPhase::Writing; }
    void tableStarted(const std::string&) override {}
    void rowCountKnown(std::int64_t) override {}
    void rowDone() override
    {
        if (writing_ && ++written_ == 3) reached();
    }
    std::string chosenTaxCode() override { return "1"; }

    void reached()
    {
        std::lock_guard lock(mutex_);
        waiting_ = true;
        changed_.notify_all();
    }
    bool awaitHeldRow()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return waiting_; });
    }

private:
    int written_ = 0;
    bool writing_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool waiting_ = false;
};

class BesideAnotherPass : public cli_test::CliTest {
protected:
    void SetUp() override
    {
        db.execute("INSERT INTO MAS_DEPARTMENT (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', '5', 2.12, '00000001')");
        db.execute("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', '1001', 10.60, '00000001')");
        db.execute("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', '1002', 5.00, '00000001')");
        db.execute("INSERT INTO MAS_SCAN_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM, M_DEPARTMENT) "
                   "VALUES ('01', 'S1', 1.06, '00', '005')");
        db.serveThrough(server);
    }

    void runOtherPass(OtherPass& observer)
    {
        try {
            other.connect(db.connectionParams());
            journal::JournalInfo header;
            header.database = db.path().string();
            header.databaseId = firebird::databaseIdentity(other, server.connectionString(db.path()));
            header.user = "BVTTOY";
            header.taxCode = "1";
            header.oldRate = 6;
            header.newRate = 7;
            otherReport = journal::runJournaledPass(other, otherRows, {"6", "7"}, observer, otherJournals.path(), header);
        } catch (const std::exception& e) {
            otherFailure = e.what();
            observer.reached();
        }
    }

    // True once apply's pass writes: its writing transaction waits at most a
    // second at a time for a row, as no other transaction of its does.
    bool applyWrites()
    {
        return db.scalar("SELECT COUNT(*) FROM MON$TRANSACTIONS t JOIN MON$ATTACHMENTS a "
                         "ON a.MON$ATTACHMENT_ID = t.MON$ATTACHMENT_ID "
                         "WHERE a.MON$REMOTE_PROCESS CONTAINING 'update-selling-price' "
                         "AND t.MON$READ_ONLY = 0 AND t.MON$LOCK_TIMEOUT = 1") != "0";
    }

    std::string price(const std::string& table, const std::string& code)
    {
        return db.scalar("SELECT M_Price FROM " + table + " WHERE M_CODE = '" + code + "'");
    }

    FirebirdServer& server = FirebirdServer::shared();
    TempDatabase db;
    cli_test::TempFolder otherJournals;
    firebird::DatabaseSession other;
    firebird::Query otherRows{other};
    update::PassReport otherReport;
    std::string otherFailure;
};

TEST_F(BesideAnotherPass, ApplyDoesNotClaimTheOtherPasssWork)
{
    struct Case {
        const char* name;
        bool rowOnlyApplySees;  // committed after the other pass's view was taken
        int exitStatus;
        const char* says;
    };
    const Case cases[] = {
        {"whole change", false, 4,
         "skipped: these prices already had this change, made by another pass (4 prices); nothing changed"},
        {"all but one row", true, 0, "; 1 price changed, 4 already had this change, made by another pass"},
    };
    const std::string store = server.connectionString(db.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.execute("DELETE FROM MAS_PLU WHERE M_CODE = '1003'");
        db.execute("UPDATE MAS_DEPARTMENT SET M_Price = 2.12");
        db.execute("UPDATE MAS_PLU SET M_Price = 10.60 WHERE M_CODE = '1001'");
        db.execute("UPDATE MAS_PLU SET M_Price = 5.00 WHERE M_CODE = '1002'");
        db.execute("UPDATE MAS_SCAN_PLU SET M_Price = 1.06");

        firebird::DatabaseSession till;
        till.connect(db.connectionParams(FirebirdServer::kTestUser));
        till.startTransaction({false, 30});
        firebird::Query(till).runStatement("UPDATE MAS_SCAN_PLU SET M_NAME = 'ON SALE'");

        OtherPass observer;
        std::thread otherPass([&] { runOtherPass(observer); });
        ASSERT_TRUE(observer.awaitHeldRow());
        if (c.rowOnlyApplySees)
            db.execute("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', '1003', 10.60, '00000001')");

        cli_test::ProgramResult result;
        std::thread apply([&] {
            result = run(change({"apply", "--db", store, "--yes", "--journal-dir", journals.string()}),
                         {{{"ISC_USER", "BVTTOY"}, {"ISC_PASSWORD", server.password(FirebirdServer::kProgramUser)}}, {}});
        });
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!applyWrites() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(applyWrites()) << "apply never started writing";
        till.rollback();  // the other pass can finish now, then apply
        apply.join();
        otherPass.join();
        ASSERT_EQ(otherFailure, "");

        EXPECT_EQ(result.exitStatus, c.exitStatus) << result.out << result.err;
        EXPECT_NE(result.out.find(c.says), std::string::npos) << result.out;
        EXPECT_EQ(otherReport.changed(), 4);
        EXPECT_EQ(price("MAS_DEPARTMENT", "5"), "2.14");
        EXPECT_EQ(price("MAS_PLU", "1001"), "10.7");
        EXPECT_EQ(price("MAS_PLU", "1002"), "5.029");
        EXPECT_EQ(price("MAS_SCAN_PLU", "S1"), "1.07");
        if (c.rowOnlyApplySees) {
            EXPECT_EQ(price("MAS_PLU", "1003"), "10.7");
        }
        other.disconnect();
    }
}

}  // namespace
