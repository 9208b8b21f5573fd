#pragma once
// Another pass of the change 6% -> 7% for tax code 1 on the same database,
// with its own connection and journal folder (another back-office PC), as a
// test runs it on a thread beside the pass under test.
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "firebird/DatabaseAddress.h"
#include "firebird/DatabaseSession.h"
#include "firebird/Query.h"
#include "journal/JournalFolder.h"
#include "journal/JournaledPass.h"
#include "support/PassMoments.h"
#include "support/TempDatabase.h"

namespace test_support {

struct OtherPassRun {
    update::PassReport report;
    std::filesystem::path journal;
    std::string failure;  // empty when it ran to its end
};

// Runs it to its end; a failure is noted, and the watcher then lets every wait end.
inline OtherPassRun runOtherPass(const firebird::ConnectionParams& database, const std::filesystem::path& journals,
                                 WatchedPass& watcher, std::optional<update::WriteWay> way = std::nullopt)
{
    OtherPassRun run;
    try {
        firebird::DatabaseSession session;
        session.connect(database);
        journal::JournalInfo header;
        header.database = database.serverName;
        journal::identifyDatabase(header, session, header.database);
        header.user = database.userName;
        update::PassSettings settings{{6, 7, "1"}};
        header.change = settings.change;
        settings.writeWay = way;
        run.report = journal::runJournaledPass(session, settings, watcher, journals, header, &run.journal);
    } catch (const std::exception& e) {
        run.failure = e.what();
        watcher.failed();
    }
    return run;
}

// The rows of the worked example, anew: department 01/5 at 2.12, PLUs 01/1001
// at 10.60 and 01/1002 at 5.00, scanned PLU 01/4000000000001 at 1.06 taking
// department 005's tax code; all four change at 6% -> 7% for tax code 1, the
// scanned PLU last in the write order.
inline void putWorkedExample(TempDatabase& db)
{
    for (const char* table : {"MAS_DEPARTMENT", "MAS_PLU", "MAS_SCAN_PLU"}) db.execute(std::string("DELETE FROM ") + table);
    db.execute("INSERT INTO MAS_DEPARTMENT (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', '5', 2.12, '00000001')");
    db.execute("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', '1001', 10.60, '00000001')");
    db.execute("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', '1002', 5.00, '00000001')");
    db.execute("INSERT INTO MAS_SCAN_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM, M_DEPARTMENT) "
               "VALUES ('01', '4000000000001', 1.06, '00', '005')");
}

// Another pass of the worked example (see above) on a thread, kept from its
// end: a till holds the scanned PLU, so once started the other pass has
// written every other row and waits there, uncommitted, until letGo().
class HeldOtherPass {
public:
    HeldOtherPass(TempDatabase& db, const std::filesystem::path& journals, const std::string& tillUser)
    {
        till_.connect(db.connectionParams(tillUser));
        till_.startTransaction({false, 30});
        firebird::Query(till_).runStatement("UPDATE MAS_SCAN_PLU SET M_NAME = 'ON SALE'");
        thread_ = std::thread([&, params = db.connectionParams()] { run_ = runOtherPass(params, journals, watcher_); });
        waiting_ = watcher_.rowsWritten.await();
    }
    ~HeldOtherPass() { finish(); }

    bool waiting() const { return waiting_; }
    void letGo()
    {
        if (till_.inTransaction()) till_.rollback();
    }
    // Lets go, waits for the other pass's end and tells how it went.
    const OtherPassRun& finish()
    {
        letGo();
        if (thread_.joinable()) thread_.join();
        return run_;
    }

private:
    firebird::DatabaseSession till_;
    WatchedPass watcher_{3};
    OtherPassRun run_;
    std::thread thread_;
    bool waiting_ = false;
};

}  // namespace test_support
