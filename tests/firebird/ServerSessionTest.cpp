#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "firebird/DatabaseSession.h"
#include "firebird/Query.h"
#include "support/EveryRow.h"
#include "support/FirebirdServer.h"
#include "support/ServerTestHelpers.h"
#include "support/TempDatabase.h"
#include "support/TempFolder.h"

namespace {

using test_support::everyRow;
using test_support::FirebirdServer;
using test_support::TempDatabase;
using firebird::ConnectionParams;
using firebird::DatabaseError;
using firebird::DatabaseSession;
using firebird::Query;

// The back office as the shop runs it: the file held by a server, the
// program and the tills connecting to it over TCP.
class ServerSessionTest : public ::testing::Test {
protected:
    void SetUp() override { db.serveThrough(server); }

    std::string singleValue(DatabaseSession& reader, const std::string& select)
    {
        Query query(reader);
        query.openSelect(select);
        if (query.eof())
            throw std::runtime_error("no row from: " + select);
        return query.columnAsString(0);
    }

    // The same login to the file's plain path; the client asks this server
    // where a client of the shop asks the one on the standard port.
    ConnectionParams plainPath(ConnectionParams params) const
    {
        params.serverName = db.path().string();
        params.config = "RemoteServicePort = " + std::to_string(server.port());
        return params;
    }

    FirebirdServer& server = FirebirdServer::shared();
    TempDatabase db{TempDatabase::Contents::SchemaAndDemoData};
    DatabaseSession session;
};

TEST_F(ServerSessionTest, ProgramUserReadsTheDemoRowsOverTcpAsAnInProcessReaderDoes)
{
    session.connect(db.connectionParams());
    EXPECT_EQ(server_test::connectionProtocol(session), "TCPv4");
    EXPECT_EQ(singleValue(session, "SELECT CURRENT_USER FROM RDB$DATABASE"), FirebirdServer::kProgramUser);

    // Texts byte for byte and prices to the bit, against the same rows read
    // in-process from a file of its own.
    TempDatabase copy(TempDatabase::Contents::SchemaAndDemoData);
    DatabaseSession local;
    local.connect(copy.connectionParams());
    const std::vector<std::string> rows = everyRow(session);
    EXPECT_GT(rows.size(), 600u);
    EXPECT_EQ(rows, everyRow(local));
}

struct LoginCase {
    const char* name;
    const char* user;
    const char* password;  // nullptr: the user's own password with a letter added
    // The file's plain path, as the window names it, while the server holds
    // it: the in-process engine cannot open it, only the server can answer.
    bool plainPath = false;
};

TEST_F(ServerSessionTest, RefusedLoginSaysSoWithTheServersWordsAndChangesNothing)
{
    const LoginCase cases[] = {
        {"wrong password", FirebirdServer::kProgramUser, nullptr},
        // No DB_PASSWORD in the settings file: the program sends the empty text.
        {"empty password", FirebirdServer::kProgramUser, ""},
        {"unknown user", "NOBODY", "secret"},
        {"wrong password, plain path", FirebirdServer::kProgramUser, nullptr, true},
        {"empty password, plain path", FirebirdServer::kProgramUser, "", true},
    };
    const std::vector<std::string> before = everyRow(db.adminSession());
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(c.name);
        session.connect(db.connectionParams());  // the server holds the file
        ConnectionParams params{c.user, c.password ? c.password : "", db.connectionParams().serverName};
        if (!c.password)
            params.password = server.password(c.user) + "x";
        if (c.plainPath) params = plainPath(params);
        try {
            session.connect(params);
            ADD_FAILURE() << "connected";
        } catch (const firebird::LoginRefused& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(std::string("refused the login of user ") + c.user + ": "), std::string::npos)
                << message;
            EXPECT_TRUE(message.ends_with(server_test::kLoginFailure)) << message;
        }
        // The earlier connection was dropped before the attempt.
        EXPECT_FALSE(session.connected());
    }
    EXPECT_EQ(everyRow(db.adminSession()), before);
}

// With the right login the plain path of a file the server holds is opened
// through that server.
TEST_F(ServerSessionTest, PlainPathOfAFileTheServerHoldsGoesThroughTheServer)
{
    DatabaseSession till;
    till.connect(db.connectionParams(FirebirdServer::kTestUser));
    session.connect(plainPath(db.connectionParams()));
    EXPECT_EQ(server_test::connectionProtocol(session), "TCPv4");
}

// A file the server cannot open as a database: its own words come back at
// once, not "no reply" at the connect limit. The client tries again over a
// new connection after the first answer; the relay carries that one too.
TEST_F(ServerSessionTest, AnAttachTheServerAnswersWithAnErrorFailsAtOnceWithItsWords)
{
    constexpr auto kLimit = std::chrono::seconds(15);
    TempFolder folder;
    folder.write("NOT_A_DATABASE.GDB", std::string(64 * 1024, 'x'));
    const struct {
        const char* name;
        std::filesystem::path file;
        const char* serverSays;
    } cases[] = {
        {"missing", folder / "NO_SUCH.GDB", "No such file or directory"},
        {"not a database", folder / "NOT_A_DATABASE.GDB", "not a valid database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionParams params = server.connectionParams(c.file);
        params.connectTimeoutSeconds = static_cast<int>(kLimit.count());
        const auto start = std::chrono::steady_clock::now();
        try {
            session.connect(params);
            ADD_FAILURE() << "connected";
        } catch (const DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find(c.serverSays), std::string::npos) << e.what();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, kLimit / 5);
        EXPECT_FALSE(session.connected());
    }
    session.connect(db.connectionParams());  // the relay of a failed attach left nothing behind
    EXPECT_TRUE(session.connected());
}

// A till keeps selling while the program's transaction holds a changed,
// uncommitted price: it reads the last committed price without waiting and
// commits changes of its own to other rows.
TEST_F(ServerSessionTest, TillWorksBesideTheProgramsOpenTransaction)
{
    DatabaseSession till;
    till.connect(db.connectionParams(FirebirdServer::kTestUser));
    ASSERT_EQ(server_test::connectionProtocol(till), "TCPv4");
    session.connect(db.connectionParams());

    const std::string pricedBeforeByProgram = "SELECT M_Price FROM MAS_PLU WHERE M_MENUCODE = '01' AND M_CODE = '1001'";
    const std::string nameOfTillsRow = "SELECT M_NAME FROM MAS_PLU WHERE M_MENUCODE = '01' AND M_CODE = '1002'";
    const std::string committedPrice = singleValue(till, pricedBeforeByProgram);
    const std::string committedName = singleValue(session, nameOfTillsRow);

    session.startTransaction();
    Query program(session);
    program.runStatement("UPDATE MAS_PLU SET M_Price = 99.5 WHERE M_MENUCODE = '01' AND M_CODE = '1001'");
    EXPECT_EQ(singleValue(session, pricedBeforeByProgram), "99.5");

    EXPECT_EQ(singleValue(till, pricedBeforeByProgram), committedPrice);
    Query sale(till);
    sale.runStatement("UPDATE MAS_PLU SET M_NAME = 'SOLD' WHERE M_MENUCODE = '01' AND M_CODE = '1002'");
    EXPECT_EQ(singleValue(till, nameOfTillsRow), "SOLD");
    // The program's snapshot does not see the till's commit.
    EXPECT_EQ(singleValue(session, nameOfTillsRow), committedName);

    session.commit();
    EXPECT_EQ(singleValue(till, pricedBeforeByProgram), "99.5");
    EXPECT_EQ(singleValue(session, nameOfTillsRow), "SOLD");
}

}  // namespace
