#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "firebird/DatabaseAddress.h"
#include "firebird/DatabaseSession.h"
#include "firebird/Query.h"
#include "journal/JournalFolder.h"
#include "journal/JournaledPass.h"
#include "journal/Revert.h"
#include "support/DelayProxy.h"
#include "support/EveryRow.h"
#include "support/FirebirdServer.h"
#include "support/TempDatabase.h"

namespace {

using namespace std::chrono_literals;
using test_support::DelayProxy;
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
    journal::identifyDatabase(header, session, params.serverName);
    header.change = {6, 7, "1"};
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
    Unwatched observer;
    EXPECT_THROW(journal::runJournaledPass(session, {{6, 7, "1", false}}, observer, folder, header, &file),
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
    journal::resolvePending(listing, header, direct);
    EXPECT_EQ(journal::readJournal(file).info.state, journal::JournalState::RolledBack);
}

// A revert's commit cut off on its way follows the same rule: its journal
// stays pending, and the database decides for it and for the pass it undid.
struct RevertCut {
    const char* name;
    // Both ways: the commit never reaches the server. Replies only: it
    // commits there, and its answer is lost.
    bool commitArrives;
};

class RevertCommitCutOff : public ::testing::TestWithParam<RevertCut> {};

TEST_P(RevertCommitCutOff, TheRevertsJournalStaysPendingAndTheDatabaseDecidesForBoth)
{
    FirebirdServer& server = FirebirdServer::shared();
    TempDatabase db(TempDatabase::Contents::SchemaAndDemoData);
    db.serveThrough(server);
    const auto original = test_support::everyRow(db.adminSession());
    const std::filesystem::path folder = db.folder() / "journal";

    // The pass, committed over a sound link.
    firebird::DatabaseSession direct;
    direct.connect(db.connectionParams());
    journal::JournalInfo header;
    header.database = db.path().string();
    journal::identifyDatabase(header, direct, header.database);
    header.change = {6, 7, "1"};
    std::filesystem::path pass;
    {
        Unwatched observer;
        journal::runJournaledPass(direct, {{6, 7, "1", false}}, observer, folder, header, &pass);
    }
    const auto passed = test_support::everyRow(db.adminSession());
    ASSERT_NE(passed, original);
    const journal::JournalRow last = journal::readJournal(pass).rows.back();

    DelayProxy link(server.port());
    link.start();
    firebird::ConnectionParams params = db.connectionParams();
    params.serverName = "127.0.0.1/" + std::to_string(link.port()) + ":" + db.path().string();
    firebird::DatabaseSession session;
    session.connect(params);
    const journal::JournalInfo revertable = journal::checkRevertable(pass, session);

    // A till holds the last row the revert puts back; once it lets go, the
    // link is slow enough that the commit is surely still on its way when cut.
    firebird::DatabaseSession till;
    till.connect(db.connectionParams(FirebirdServer::kTestUser));
    till.startTransaction({false, 1});
    firebird::Query(till).runStatement("UPDATE " + last.table + " SET M_MENUCODE = M_MENUCODE WHERE M_MENUCODE = '" +
                                       last.menuCode + "' AND M_CODE = '" + last.code + "'");
    std::atomic<bool> cut{false};
    std::thread cutter([&] {
        while (!session.commitUnderWay()) std::this_thread::sleep_for(1ms);
        if (GetParam().commitArrives) link.goSilent(DelayProxy::Direction::ToClient);
        else link.goSilent();
        if (GetParam().commitArrives) std::this_thread::sleep_for(1500ms);  // it reaches the server meanwhile
        cut = session.abortConnection(true);
    });
    std::thread releaser([&] {
        std::this_thread::sleep_for(500ms);
        link.setRoundTrip(1s);
        till.rollback();
    });
    EXPECT_THROW(journal::revertJournal(revertable, session), std::exception);
    releaser.join();
    cutter.join();
    EXPECT_TRUE(cut);
    EXPECT_TRUE(session.commitOutcomeUnknown());
    session.disconnect();
    const auto reverts = [&] {
        for (const journal::JournalInfo& info : journal::listJournals(folder).journals)
            if (info.kind == journal::JournalKind::Revert) return info;
        return journal::JournalInfo{};
    };
    ASSERT_EQ(reverts().state, journal::JournalState::Pending);
    EXPECT_EQ(journal::readJournalInfo(pass).state, journal::JournalState::Committed);

    // Once the server has seen the client go, the database decides both.
    link.stop();
    const bool committed = GetParam().commitArrives;
    EXPECT_EQ(test_support::everyRow(db.adminSession()), committed ? original : passed);
    journal::JournalListing listing = journal::listJournals(folder);
    journal::resolvePending(listing, header, direct);
    const journal::JournalInfo revert = reverts();
    EXPECT_EQ(revert.state, committed ? journal::JournalState::Committed : journal::JournalState::RolledBack);
    const journal::JournalInfo undone = journal::readJournalInfo(pass);
    EXPECT_EQ(undone.state, committed ? journal::JournalState::Reverted : journal::JournalState::Committed);
    if (committed) {
        EXPECT_EQ(undone.stateNote, revert.file.filename().string());
    }
    EXPECT_EQ(journal::inEffect(undone, journal::listJournals(folder).journals), !committed);

    // And what may be done next follows: the pass reverted once only; the
    // revert, once committed, reverted in turn.
    if (committed) {
        try {
            journal::checkRevertable(pass, direct);
            ADD_FAILURE() << "a reverted pass was offered for a second revert";
        } catch (const journal::RevertRefused& e) {
            EXPECT_NE(std::string(e.what()).find("was already reverted"), std::string::npos) << e.what();
        }
        EXPECT_NO_THROW(journal::checkRevertable(revert.file, direct));
    } else {
        EXPECT_THROW(journal::checkRevertable(revert.file, direct), journal::RevertRefused);
        EXPECT_NO_THROW(journal::checkRevertable(pass, direct));
    }
}

INSTANTIATE_TEST_SUITE_P(Cuts, RevertCommitCutOff,
                         ::testing::Values(RevertCut{"BeforeItArrives", false}, RevertCut{"AfterItArrived", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
