/*
 * Checks runs whose stores come from a CSV file, where a row can carry a login of its own, and the
 * report that such a run writes. Databases are set up to succeed or to fail in one particular way,
 * the stores file is written to point at them, and after the run the rows in each database are
 * compared with the report, the journals and the history. The report is read back into a map by
 * store name, so its order plays no part. Passwords come from files with chosen permissions, from
 * the environment or from standard input, and must not turn up in what the program prints or
 * writes.
 */
#include <gtest/gtest.h>

#include <set>

#include "CliTestFixture.h"
#include "firebird/PreparedStatement.h"
#include "support/DelayProxy.h"
#include "support/FirebirdServer.h"

namespace {

namespace fs = std::filesystem;
using StoresFile = cli_test::CliTest;
using test_support::DelayProxy;
using test_support::FirebirdServer;
using test_support::TempDatabase;

// Writes the password as a line of its own, as an editor would leave it. The mode is set last
// because owner_read gives no right to write.
void writePasswordFile(const fs::path& file, const std::string& password, fs::perms mode)
{
    cli_test::writeBytes(file, password + "\n");
    fs::permissions(file, mode);
}

// Returns the report's rows by store name and checks the header on the way, since the tests pick
// columns by number: 1 database, 2 outcome, 3 changed, 5 journal, 6 message. Of two rows with the
// same store the later one stays, so the names used in a test have to differ.
std::map<std::string, std::vector<std::string>> reportByStore(const std::string& text)
{
    journal::CsvReader reader(text);
    const auto header = reader.next();
    EXPECT_EQ(*header, (std::vector<std::string>{"store", "database", "outcome", "changed", "seconds", "journal",
                                                 "message", "run"}));
    std::map<std::string, std::vector<std::string>> rows;
    while (const auto record = reader.next()) rows[record->at(0)] = *record;
    return rows;
}

// A chain at head office: a stores file with a store of its own login, one
// with the common login, a store whose password file others may read, one
// with a wrong password, a folder that is gone and a link that is dead, and
// a local store given by --db beside the file. Every good store gets exactly
// the pass's prices, every bad one keeps its own and is reported, and the
// report says it all, without a password anywhere.
TEST_F(StoresFile, EachStoreFailsAloneAndTheReportTellsEveryOne)
{
    FirebirdServer& server = FirebirdServer::shared();
    TempDatabase north(TempDatabase::Contents::SchemaAndDemoData);
    TempDatabase south(TempDatabase::Contents::SchemaAndDemoData);
    TempDatabase leaky(TempDatabase::Contents::SchemaAndDemoData);
    TempDatabase wrong(TempDatabase::Contents::SchemaAndDemoData);
    for (TempDatabase* db : {&north, &south, &leaky, &wrong}) db->serveThrough(server);
    // The served databases are made with the same contents, so one set of rows taken from North
    // serves as the "before" and the "expected" of all of them.
    const auto demoBefore = cli_test::storedRows(north.adminSession());
    const auto expected = cli_test::demoRowsAfterThePass({{6, 7, "1", false}});

    // A local store large enough for counts with a thousands separator.
    TempDatabase local;
    // Just above a thousand, so the table has to write 1,100 where the report writes 1100.
    constexpr std::size_t kLocalRows = 1100;
    local.bulkInsert("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', ?, 10.60, '00000001')",
                     kLocalRows, [](firebird::PreparedStatement& insert, std::size_t i) {
                         // Gives the codes C10000 to C11099, all different and of equal length.
                         insert.setString(0, "C" + std::to_string(10000 + i));
                     });
    local.disconnectAdmin();

    // The proxy stands in front of the real server, and once silent it gives no answer. This
    // differs from a refused connection: the program has to give up by its own time limit, here
    // the 1 s of --connect-timeout.
    DelayProxy deadLink(server.port());
    deadLink.start();
    deadLink.goSilent();
    // The dead link leads to a real database, so it can be checked afterwards that nothing reached
    // it.
    TempDatabase unreached(TempDatabase::Contents::SchemaAndDemoData);
    unreached.serveThrough(server);

    const std::string testPassword = server.password(FirebirdServer::kTestUser);
    const std::string programPassword = server.password(FirebirdServer::kProgramUser);
    // The files differ in one respect each. North's is readable by its owner alone and right;
    // Leaky's holds the right password but has mode 0404, so nothing but the mode can be the cause
    // of its failure; Wrong's has proper permissions, 0600, and so gets as far as the login.
    writePasswordFile(home / "north.pw", testPassword, fs::perms::owner_read);
    writePasswordFile(home / "leaky.pw", programPassword, fs::perms::owner_read | fs::perms::others_read);
    writePasswordFile(home / "wrong.pw", "not" + programPassword, fs::perms::owner_read | fs::perms::owner_write);
    const std::string deadStore = "127.0.0.1/" + std::to_string(deadLink.port()) + ":" + unreached.path().string();
    const auto storesFile = home / "stores.csv";
    // Empty user and password fields fall back to the login from the environment, as for South.
    // The name with a comma is quoted and must come back whole in the report, and the line
    // beginning with '#' counts as no store.
    cli_test::writeBytes(storesFile,
                         "store,database,user,password_file\r\n"
                         "# the chain, head office's copy\r\n"
                         "North," + server.connectionString(north.path()) + ",TESTUSER," + (home / "north.pw").string() + "\r\n"
                         "South," + server.connectionString(south.path()) + ",,\r\n"
                         "\"Leaky, the old one\"," + server.connectionString(leaky.path()) + ",," + (home / "leaky.pw").string() + "\r\n"
                         "Wrong," + server.connectionString(wrong.path()) + ",BVTTOY," + (home / "wrong.pw").string() + "\r\n"
                         "Gone,/nonexistent/store,,\r\n"
                         "Dead," + deadStore + ",,\r\n");

    const auto report = home / "report.csv";
    // Seven stores share three jobs, so a failed store must free its job for those still waiting.
    const auto result = run(change({"apply", "--stores", storesFile.string(), "--db", local.folder().string(),
                                    "--jobs", "3", "--connect-timeout", "1", "--yes", "--journal-dir",
                                    journals.string(), "--report", report.string()}),
                            {{{"ISC_USER", "BVTTOY"}, {"ISC_PASSWORD", programPassword}}, {}});
    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;

    EXPECT_EQ(cli_test::storedRows(north.adminSession()), expected);
    EXPECT_EQ(cli_test::storedRows(south.adminSession()), expected);
    // The failed stores are read as well: an error in the report would be worth little if prices
    // had changed all the same.
    EXPECT_EQ(cli_test::storedRows(leaky.adminSession()), demoBefore);
    EXPECT_EQ(cli_test::storedRows(wrong.adminSession()), demoBefore);
    deadLink.stop();
    EXPECT_EQ(cli_test::storedRows(unreached.adminSession()), demoBefore);
    {
        firebird::DatabaseSession session;
        session.connect(local.connectionParams());
        const auto localRows = cli_test::storedRows(session);
        std::size_t changed = 0;
        // Adds 1 for each row at the new price. 10.60 with 6 % tax is 10.00 without it, and with 7
        // % it becomes 10.70, stored as 10.7.
        for (const auto& [key, row] : localRows) changed += row.price == "10.7";
        EXPECT_EQ(changed, kLocalRows);
    }

    // The table writes counts as the window does; the report for machines.
    EXPECT_NE(result.out.find("1,100"), std::string::npos) << result.out;
    auto rows = reportByStore(cli_test::readBytes(report));
    // Six stores from the file and one from --db, the failed ones included.
    ASSERT_EQ(rows.size(), 7u) << cli_test::readBytes(report);
    struct Expected {
        std::string store, outcome, changed, message;
    };
    // A store given by --db has no name, so its folder stands in the first column. A failed store
    // has an empty count and not 0.
    const Expected expectations[] = {
        {local.folder().string(), "applied", "1100", "applied, journal pass-"},
        {"North", "applied", "137", "applied, journal pass-"},
        {"South", "applied", "137", "applied, journal pass-"},
        {"Leaky, the old one", "failed", "", "may be read by others than its owner (mode 0404)"},
        {"Wrong", "failed", "", "refused the login of user BVTTOY: Your user name and password are not defined"},
        {"Gone", "failed", "", "VURADEZ.GDB not found in mention path"},
        {"Dead", "failed", "", "connection failed: no reply for 1 s; nothing changed"},
    };
    for (const Expected& e : expectations) {
        SCOPED_TRACE(e.store);
        // Asking the map for a store that is not there gives an empty row, which the size check
        // below turns into a failure before any column is read.
        const auto& row = rows[e.store];
        ASSERT_EQ(row.size(), 8u);
        EXPECT_EQ(row[2], e.outcome);
        EXPECT_EQ(row[3], e.changed);
        EXPECT_NE(row[6].find(e.message), std::string::npos) << row[6];
        // The journal column is filled exactly when the store was applied: both sides are true for
        // a failed store and false for an applied one.
        EXPECT_EQ(row[5].empty(), e.outcome != "applied") << row[5];
        if (!row[5].empty()) {
            EXPECT_TRUE(fs::exists(row[5])) << row[5];
        }
    }
    EXPECT_EQ(rows["North"][1], server.connectionString(north.path()));

    // The journals name their store and whom the change was made as.
    const journal::Journal northJournal = journal::readJournal(rows["North"][5]);
    // The name is the one from the stores file and the user the one from that row, not the common
    // login.
    EXPECT_EQ(northJournal.info.store, "North");
    EXPECT_EQ(northJournal.info.user, "TESTUSER");
    EXPECT_EQ(journal::readJournal(rows["South"][5]).info.store, "South");
    // The journal keeps an empty name for the store given by --db, although the report shows its
    // folder in that place.
    EXPECT_EQ(journal::readJournal(rows[local.folder().string()][5]).info.store, "");

    // history --csv: the same passes for scripts, with the store names.
    const auto history = run({"history", "--csv", "--journal-dir", journals.string()});
    EXPECT_EQ(history.exitStatus, 0) << history.err;
    journal::CsvReader reader(history.out);
    const auto header = reader.next();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->at(1), "store");
    std::set<std::string> stores;
    while (const auto record = reader.next()) {
        // Records and header must have the same number of fields, or a script that picks columns
        // by number would read the wrong one.
        EXPECT_EQ(record->size(), header->size());
        stores.insert(record->at(1));
    }
    // Only the three applied stores appear; the empty name is the local one. The stores that
    // failed left no pass to list.
    EXPECT_EQ(stores, (std::set<std::string>{"", "North", "South"}));

    const std::string everything = result.out + result.err + history.out + cli_test::readBytes(report);
    // Both real passwords are looked for. Wrong's password is the program's with "not" in front,
    // so printing that one would be found as well.
    for (const std::string& password : {testPassword, programPassword}) {
        EXPECT_EQ(everything.find(password), std::string::npos) << "a password was shown";
        for (const auto& file : cli_test::journalFiles(journals))
            EXPECT_EQ(cli_test::readBytes(file).find(password), std::string::npos) << file;
    }
}

// The single login's password from a file, or from standard input.
TEST_F(StoresFile, FetchPasswordGivesTheCommonLogin)
{
    FirebirdServer& server = FirebirdServer::shared();
    TempDatabase db(TempDatabase::Contents::SchemaAndDemoData);
    db.serveThrough(server);
    const std::string password = server.password(FirebirdServer::kProgramUser);
    writePasswordFile(home / "program.pw", password, fs::perms::owner_read);
    const std::vector<std::string> preview = change({"preview", "--db", server.connectionString(db.path())});

    // The environment gives a wrong password on purpose, so a successful preview proves that the
    // fetched one was used in its place.
    auto withPassword = [&](const std::string& source, const std::string& input) {
        std::vector<std::string> arguments = preview;
        arguments.insert(arguments.end(), {"--fetch-password", source});
        return run(arguments, {{{"ISC_USER", "BVTTOY"}, {"ISC_PASSWORD", "wrong"}}, input});
    };
    const auto fromFile = withPassword((home / "program.pw").string(), "");
    EXPECT_EQ(fromFile.exitStatus, 0) << fromFile.out << fromFile.err;
    // "-" stands for standard input, where the password is given as a line with its line end, just
    // as in the file.
    const auto fromInput = withPassword("-", password + "\n");
    EXPECT_EQ(fromInput.exitStatus, 0) << fromInput.out << fromInput.err;
    EXPECT_EQ((fromFile.out + fromFile.err + fromInput.out + fromInput.err).find(password), std::string::npos);
}

// A stores file saved by a spreadsheet whose locale separates fields with
// ';' (the header line decides, after comments and blank lines): quoting
// works as with ',', and the report is
// written with ',' all the same. A store given by its database file instead
// of the folder fails alone, saying what was given and what to give.
TEST_F(StoresFile, SemicolonsAsTheHeaderSeparatesItsNames)
{
    TempDatabase north(TempDatabase::Contents::SchemaAndDemoData);
    TempDatabase south(TempDatabase::Contents::SchemaAndDemoData);
    TempDatabase file(TempDatabase::Contents::SchemaAndDemoData);
    // The three databases hold the same demo data, so North's rows before the run also serve to
    // show that File was left alone.
    const auto before = cli_test::storedRows(north.adminSession());
    const auto expected = cli_test::demoRowsAfterThePass({{6, 7, "1", false}});
    for (TempDatabase* db : {&north, &south, &file}) db->disconnectAdmin();
    const auto storesFile = home / "stores.csv";
    // The header comes after a comment and a blank line, so the separator cannot be taken from the
    // first line of the file. North's name contains the separator and is held together by its
    // quotes; South has its quotes around the path instead.
    cli_test::writeBytes(storesFile, "# saved by \"the\" spreadsheet; quotes in a comment are no field\r\n"
                                     "\r\n"
                                     "store;database\r\n"
                                     "\"North; the old one\";" + north.folder().string() + "\r\n"
                                     "South;\"" + south.folder().string() + "\"\r\n"
                                     "File;" + file.path().string() + "\r\n");

    const auto report = home / "report.csv";
    const auto result = run(change({"apply", "--stores", storesFile.string(), "--yes", "--journal-dir",
                                    journals.string(), "--report", report.string()}));
    // The one bad row decides the exit status, while the two good stores are still applied.
    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    EXPECT_EQ(cli_test::storedRows(north.adminSession()), expected);
    EXPECT_EQ(cli_test::storedRows(south.adminSession()), expected);
    EXPECT_EQ(cli_test::storedRows(file.adminSession()), before);

    // Stops here if no report was written, before its bytes are read.
    ASSERT_TRUE(fs::exists(report));
    auto rows = reportByStore(cli_test::readBytes(report));
    // reportByStore has also compared the header split at ',', so a report written with semicolons
    // would fail there.
    ASSERT_EQ(rows.size(), 3u) << cli_test::readBytes(report);
    EXPECT_EQ(rows["North; the old one"].at(2), "applied");
    EXPECT_EQ(rows["South"].at(2), "applied");
    EXPECT_EQ(rows["File"].at(2), "failed");
    // The message repeats the path as it was given and names the folder to use instead, so both
    // are searched for as one piece of text.
    EXPECT_NE(rows["File"].at(6).find(file.path().string() + " is the database file itself: give its folder, " +
                                      file.folder().string()),
              std::string::npos)
        << rows["File"].at(6);
}

}  // namespace
