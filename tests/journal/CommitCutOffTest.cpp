#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "firebird/DatabaseAddress.h"
#include "firebird/DatabaseSession.h"
#include "firebird/Query.h"
#include "journal/JournalFolder.h"
#include "journal/JournaledPass.h"
#include "support/DelayProxy.h"
#include "support/EveryRow.h"
#include "support/FirebirdServer.h"
#include "support/TempDatabase.h"

namespace {

using namespace std::chrono_literals;
using test_support::FirebirdServer;
using test_support::TempDatabase;

class Unwatched : public update::PassObserver {
public:
    void tableStarted(const std::string&) override {}
    void rowCountKnown(std::int64_t) override {}
    void rowDone() override {}
};

// A commit cut off on its way (the link went silent, the connection was
// aborted) may or may not have reached the server: the journal must not
// say "rolled back" then, but stay pending until the database tells.
TEST(CommitCutOff, TheJournalStaysPendingAndTheDatabaseDecides)
{
    FirebirdServer& server = FirebirdServer::shared();
    TempDatabase db(TempDatabase::Contents::SchemaAndDemoData);
    db.serveThrough(server);
    const auto before = test_support::everyRow(db.adminSession());
    test_support::DelayProxy link(server.port());
    link.start();
    firebird::ConnectionParams params = db.connectionParams();
    params.serverName = "127.0.0.1/" + std::to_string(link.port()) + ":" + db.path().string();

    // A till holds a row of the last table: the pass waits there until the
    // link is slow enough that its commit is surely still on the way when
    // the link dies.
    firebird::DatabaseSession till;
    till.connect(db.connectionParams(FirebirdServer::kTestUser));
    till.startTransaction({false, 1});
    firebird::Query(till).runStatement(
        "UPDATE MAS_SCAN_PLU SET M_NAME = 'ON SALE' WHERE M_MENUCODE = '01' AND M_CODE = '9556000000003'");

    firebird::DatabaseSession session;
    session.connect(params);
    journal::JournalInfo header;
    header.database = db.path().string();
    header.databaseId = firebird::databaseIdentity(session, params.serverName);
    header.taxCode = "1";
    header.oldRate = 6;
    header.newRate = 7;
    const std::filesystem::path folder = db.folder() / "journal";

    std::atomic<bool> cut{false};
    std::thread cutter([&] {
        while (!session.commitUnderWay()) std::this_thread::sleep_for(1ms);
        link.goSilent();  // the commit request waits in the relay and is lost
        cut = session.abortConnection(true);
    });
    std::thread releaser([&] {
        std::this_thread::sleep_for(500ms);
        link.setRoundTrip(1s);
        till.rollback();
    });
    std::filesystem::path file;
    firebird::Query qryTemp(session);
    Unwatched observer;
    EXPECT_THROW(journal::runJournaledPass(session, qryTemp, {"6", "7", "1", false}, observer, folder, header, &file),
                 firebird::DatabaseError);
    releaser.join();
    cutter.join();
    EXPECT_TRUE(cut);
    EXPECT_TRUE(session.commitOutcomeUnknown());
    session.disconnect();
    EXPECT_EQ(journal::readJournal(file).info.state, journal::JournalState::Pending);

    // Once the server has seen the client go, the database decides: nothing
    // was committed, and the journal says so from now on.
    link.stop();
    EXPECT_EQ(test_support::everyRow(db.adminSession()), before);
    journal::JournalListing listing = journal::listJournals(folder);
    firebird::DatabaseSession direct;
    direct.connect(db.connectionParams());
    journal::resolvePending(listing, header.databaseId, direct);
    EXPECT_EQ(journal::readJournal(file).info.state, journal::JournalState::RolledBack);
}

}  // namespace
