// apply (and preview) while another pass of the same change runs on the same
// database from its own journal folder (the window on the store's PC), through
// the store's server: every price ends changed once, apply does not claim the
// other pass's work, and preview says what it found.
//
// A till holds the last row in the write order, so the other pass has written
// every other row and waits there; the till lets go once apply has read its
// view and begun writing (its writing transaction shows in the server's
// monitoring tables).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "CliTestFixture.h"
#include "support/FirebirdServer.h"
#include "support/OtherPass.h"

namespace {

using test_support::FirebirdServer;
using test_support::TempDatabase;

class BesideAnotherPass : public cli_test::CliTest {
protected:
    void SetUp() override
    {
        db.serveThrough(server);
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
};

TEST_F(BesideAnotherPass, ApplyDoesNotClaimTheOtherPasssWork)
{
    struct Case {
        const char* name;
        const char* command;
        bool rowOnlyApplySees;  // committed after the other pass's view was taken
        int exitStatus;
        const char* says;
    };
    const Case cases[] = {
        // Before any apply commits a journal that the guard then goes by.
        {"preview", "preview", false, 0, "\n  4 prices already had this change, made by another pass\n"},
        {"whole change", "apply", false, 4,
         "skipped: these prices already had this change, made by another pass (4 prices); nothing changed"},
        {"all but one row", "apply", true, 0, "; 1 price changed, 4 already had this change, made by another pass"},
    };
    const std::string store = server.connectionString(db.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::putWorkedExample(db);
        test_support::HeldOtherPass other(db, otherJournals.path(), FirebirdServer::kTestUser);
        ASSERT_TRUE(other.waiting());
        if (c.rowOnlyApplySees)
            db.execute("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', '1003', 10.60, '00000001')");

        std::vector<std::string> arguments = {c.command, "--db", store, "--journal-dir", journals.string()};
        if (std::string(c.command) == "apply") arguments.push_back("--yes");
        cli_test::ProgramResult result;
        std::thread apply([&] {
            result = run(change(arguments),
                         {{{"ISC_USER", "BVTTOY"}, {"ISC_PASSWORD", server.password(FirebirdServer::kProgramUser)}}, {}});
        });
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!applyWrites() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(applyWrites()) << "apply never started writing";
        other.letGo();  // the other pass can finish now, then apply
        apply.join();
        ASSERT_EQ(other.finish().failure, "");

        EXPECT_EQ(result.exitStatus, c.exitStatus) << result.out << result.err;
        EXPECT_NE(result.out.find(c.says), std::string::npos) << result.out;
        EXPECT_EQ(other.finish().report.changedTotal(), 4);
        EXPECT_EQ(price("MAS_DEPARTMENT", "5"), "2.14");
        EXPECT_EQ(price("MAS_PLU", "1001"), "10.7");
        EXPECT_EQ(price("MAS_PLU", "1002"), "5.029");
        EXPECT_EQ(price("MAS_SCAN_PLU", "4000000000001"), "1.07");
        if (c.rowOnlyApplySees) {
            EXPECT_EQ(price("MAS_PLU", "1003"), "10.7");
        }
    }
}

}  // namespace
