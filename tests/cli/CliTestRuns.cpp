#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <regex>
#include <set>
#include <sstream>

#include "CliTestFixture.h"
#include "HeldRows.h"
#include "support/FirebirdServer.h"

namespace {

namespace fs = std::filesystem;
using Runs = cli_test::CliTest;
using test_support::FirebirdServer;
using test_support::TempDatabase;
using Rows = std::map<cli_test::RowKey, cli_test::StoredRow>;

const std::regex kRunId("[0-9]{8}T[0-9]{6}Z-[0-9a-z]{8}");

// The records of a CSV (a report, a history) after its header, by column name.
std::vector<std::map<std::string, std::string>> csvRecords(const std::string& text)
{
    journal::CsvReader reader(text);
    const auto header = reader.next();
    std::vector<std::map<std::string, std::string>> records;
    if (!header) return records;
    while (const auto record = reader.next()) {
        std::map<std::string, std::string> named;
        for (std::size_t i = 0; i < header->size() && i < record->size(); ++i) named[(*header)[i]] = (*record)[i];
        records.push_back(named);
    }
    return records;
}

// The one run every record names; fails the test when they differ.
std::string runOf(const std::vector<std::map<std::string, std::string>>& records)
{
    std::set<std::string> runs;
    for (const auto& record : records) runs.insert(record.at("run"));
    EXPECT_EQ(runs.size(), 1u);
    return runs.empty() ? std::string() : *runs.begin();
}

// On a pipe every progress line begins with the local time, to the second.
void expectTimedProgress(const std::string& err)
{
    const std::regex timed("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2} .+: .+");
    std::istringstream lines(err);
    int progress = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("update-selling-price: ", 0) == 0) continue;
        EXPECT_TRUE(std::regex_match(line, timed)) << line;
        ++progress;
    }
    EXPECT_GT(progress, 0) << err;
}

// A store's stored rows with one row's price replaced.
Rows withPrice(Rows rows, const cli_test::RowKey& key, const std::string& price)
{
    rows.at(key).price = price;
    return rows;
}

// A chain of four: three local stores (one with NUMERIC prices) and one
// through a server. The run's id is in every journal, the report and the
// history; the table adds it up; the log says when. In the morning the run
// is taken back as one: every price back to the bit, except a row edited
// since, which is left alone and listed; the revert is a run of its own.
TEST_F(Runs, ARunIsAppliedFollowedAndTakenBackAsOne)
{
    FirebirdServer& server = FirebirdServer::shared();
    TempDatabase first(TempDatabase::Contents::SchemaAndDemoData);
    TempDatabase numeric;
    cli_test::makeNumericPluPrices(numeric);
    numeric.executeScriptFile(TempDatabase::sourceDir() / "db" / "demo_data.sql");
    TempDatabase third(TempDatabase::Contents::SchemaAndDemoData);
    TempDatabase served(TempDatabase::Contents::SchemaAndDemoData);
    served.serveThrough(server);
    std::vector<TempDatabase*> all = {&first, &numeric, &third, &served};
    std::vector<Rows> original;
    for (TempDatabase* db : all) original.push_back(cli_test::storedRows(db->adminSession()));
    auto letGo = [&] {
        for (TempDatabase* db : all) db->disconnectAdmin();
    };
    letGo();

    const auto report = home / "night.csv";
    const std::string servedStore = server.connectionString(served.path());
    const auto apply = run(change({"apply", "--db", first.folder().string(), "--db", numeric.folder().string(), "--db",
                                   third.folder().string(), "--db", servedStore, "--jobs", "2", "--yes",
                                   "--journal-dir", journals.string(), "--report", report.string()}),
                           cli_test::serverLogin(server));
    ASSERT_EQ(apply.exitStatus, 0) << apply.out << apply.err;
    std::vector<Rows> applied;
    for (TempDatabase* db : all) applied.push_back(cli_test::storedRows(db->adminSession()));
    for (std::size_t i = 0; i < all.size(); ++i) ASSERT_NE(applied[i], original[i]);

    // The id: the same in every record of the report, every journal and the history.
    const auto night = csvRecords(cli_test::readBytes(report));
    ASSERT_EQ(night.size(), 4u);
    const std::string runId = runOf(night);
    EXPECT_TRUE(std::regex_match(runId, kRunId)) << runId;
    EXPECT_NE(apply.err.find("run " + runId), std::string::npos) << apply.err;
    const auto files = cli_test::journalFiles(journals);
    ASSERT_EQ(files.size(), 4u);
    for (const fs::path& file : files) {
        const journal::JournalInfo info = journal::readJournal(file).info;
        EXPECT_EQ(info.run.id, runId) << file;
        EXPECT_EQ(info.run.started.size(), std::string("2026-12-14T21:03:11+01:00").size()) << info.run.started;
    }
    const auto history = run({"history", "--journal-dir", journals.string(), "--csv"});
    EXPECT_EQ(history.exitStatus, 0) << history.err;
    EXPECT_EQ(runOf(csvRecords(history.out)), runId);
    EXPECT_EQ(csvRecords(history.out).size(), 4u);
    const auto historyTable = run({"history", "--journal-dir", journals.string()});
    for (const fs::path& file : files) {
        const std::string& out = historyTable.out;
        const std::size_t at = out.find(file.filename().string());
        ASSERT_NE(at, std::string::npos) << out;
        const std::size_t lineStart = out.rfind('\n', at) + 1;
        EXPECT_NE(out.substr(lineStart, at - lineStart).find(runId), std::string::npos) << out;
    }

    // The totals: every store, and every price the report counts.
    std::int64_t changed = 0;
    for (const auto& record : night) changed += std::stoll(record.at("changed"));
    const std::string total = cli_test::tableLine(apply.out, "total");
    EXPECT_NE(total.find("4 applied, 0 skipped, 0 failed; " + std::to_string(changed) + " prices changed"),
              std::string::npos)
        << apply.out;
    expectTimedProgress(apply.err);

    // In the morning: a NUMERIC price edited since the night, then the run taken back.
    const auto edited = std::find_if(applied[1].begin(), applied[1].end(), [&](const auto& row) {
        return std::get<0>(row.first) == "MAS_PLU" && row.second.price != original[1].at(row.first).price;
    });
    ASSERT_NE(edited, applied[1].end());
    const auto& [editedTable, menuCode, code] = edited->first;
    numeric.execute("UPDATE MAS_PLU SET M_Price = 99.99 WHERE M_MENUCODE = '" + menuCode + "' AND M_CODE = '" + code + "'");
    letGo();
    // The revert goes by the run's order as its report gives it, not the order
    // its passes began in: the records reversed here make the two differ.
    {
        const std::string text = cli_test::readBytes(report);
        std::vector<std::string> lines;
        std::istringstream split(text);
        for (std::string line; std::getline(split, line);) lines.push_back(line + "\n");
        ASSERT_EQ(lines.size(), 5u);
        std::reverse(lines.begin() + 1, lines.end());
        std::string reversed;
        for (const std::string& line : lines) reversed += line;
        cli_test::writeBytes(report, reversed);
    }
    const auto reportedOrder = csvRecords(cli_test::readBytes(report));
    const auto morningReport = home / "morning.csv";
    const auto revert = run({"revert", "--run", report.string(), "--journal-dir", journals.string(), "--jobs", "2",
                             "--yes", "--report", morningReport.string()},
                            cli_test::serverLogin(server));
    EXPECT_EQ(revert.exitStatus, 3) << revert.out << revert.err;
    EXPECT_EQ(cli_test::storedRows(first.adminSession()), original[0]);
    EXPECT_EQ(cli_test::storedRows(numeric.adminSession()), withPrice(original[1], edited->first, "99.99"));
    EXPECT_EQ(cli_test::storedRows(third.adminSession()), original[2]);
    EXPECT_EQ(cli_test::storedRows(served.adminSession()), original[3]);
    const std::regex listed("\n" + editedTable + " +" + menuCode + " +" + code + " +" +
                            std::regex_replace(original[1].at(edited->first).price, std::regex("\\."), "\\.") + " +" +
                            std::regex_replace(edited->second.price, std::regex("\\."), "\\.") + " +99\\.99\n");
    EXPECT_TRUE(std::regex_search(revert.out, listed)) << revert.out;
    EXPECT_NE(cli_test::tableLine(revert.out, "total").find("4 reverted, 0 skipped, 0 failed; " +
                                                               std::to_string(changed - 1) + " prices put back"),
              std::string::npos)
        << revert.out;
    expectTimedProgress(revert.err);

    // The revert is a run of its own: its id in its report and its journals.
    const auto morning = csvRecords(cli_test::readBytes(morningReport));
    ASSERT_EQ(morning.size(), 4u);
    const std::string revertRun = runOf(morning);
    EXPECT_TRUE(std::regex_match(revertRun, kRunId)) << revertRun;
    EXPECT_NE(revertRun, runId);
    for (std::size_t i = 0; i < morning.size(); ++i) {
        EXPECT_EQ(morning[i].at("outcome"), "applied") << morning[i].at("message");
        const journal::JournalInfo revertJournal = journal::readJournal(morning[i].at("journal")).info;
        EXPECT_EQ(revertJournal.run.id, revertRun);
        EXPECT_EQ(revertJournal.reverts, fs::path(reportedOrder[i].at("journal")).filename().string()) << i;
    }
}

// A store that cannot be reached in the morning keeps the night's prices and
// the others are taken back; once it is there again, the same revert takes
// back only that store, and then the run has nothing left to revert.
TEST_F(Runs, AStoreWhoseRevertFailsKeepsItsPricesAndTheOthersGoOn)
{
    TempDatabase kept(TempDatabase::Contents::SchemaAndDemoData);
    TempDatabase gone(TempDatabase::Contents::SchemaAndDemoData);
    const Rows original = cli_test::storedRows(kept.adminSession());
    kept.disconnectAdmin();
    gone.disconnectAdmin();
    const auto report = home / "night.csv";
    ASSERT_EQ(run(change({"apply", "--db", kept.folder().string(), "--db", gone.folder().string(), "--yes",
                          "--journal-dir", journals.string(), "--report", report.string()}))
                  .exitStatus,
              0);
    const Rows applied = cli_test::storedRows(gone.adminSession());
    gone.disconnectAdmin();
    const std::string runId = runOf(csvRecords(cli_test::readBytes(report)));
    const std::vector<std::string> revert = {"revert", "--run", runId, "--journal-dir", journals.string(), "--yes"};

    const fs::path away = gone.folder() / "away.gdb";
    fs::rename(gone.path(), away);
    const auto failed = run(revert);
    fs::rename(away, gone.path());
    EXPECT_EQ(failed.exitStatus, 1) << failed.out << failed.err;
    EXPECT_NE(cli_test::tableLine(failed.out, gone.path().string()).find("connection failed"), std::string::npos)
        << failed.out;
    EXPECT_NE(cli_test::tableLine(failed.out, "total").find("1 reverted, 0 skipped, 1 failed"), std::string::npos)
        << failed.out;
    EXPECT_EQ(cli_test::storedRows(kept.adminSession()), original);
    EXPECT_EQ(cli_test::storedRows(gone.adminSession()), applied);
    kept.disconnectAdmin();
    gone.disconnectAdmin();

    const auto second = run(revert);
    EXPECT_EQ(second.exitStatus, 0) << second.out << second.err;
    EXPECT_NE(cli_test::tableLine(second.out, kept.path().string()).find("skipped: already reverted by revert-"),
              std::string::npos)
        << second.out;
    EXPECT_EQ(cli_test::storedRows(gone.adminSession()), original);
    EXPECT_EQ(cli_test::storedRows(kept.adminSession()), original);
    kept.disconnectAdmin();
    gone.disconnectAdmin();

    const auto third = run(revert);
    EXPECT_EQ(third.exitStatus, 1) << third.out << third.err;
    EXPECT_NE(third.err.find("has nothing left to revert; nothing was changed"), std::string::npos) << third.err;
    EXPECT_EQ(cli_test::journalFiles(journals).size(), 4u);
}

// Ctrl-C while a store's revert waits for a till: that store keeps the
// night's prices, the store after it is not begun, and the table and the
// report still say so (exit 130).
TEST_F(Runs, CtrlCStopsTheRevertOfARun)
{
    FirebirdServer& server = FirebirdServer::shared();
    TempDatabase held(TempDatabase::Contents::SchemaAndDemoData);
    TempDatabase later(TempDatabase::Contents::SchemaAndDemoData);
    held.serveThrough(server);
    later.disconnectAdmin();
    const auto report = home / "night.csv";
    ASSERT_EQ(run(change({"apply", "--db", server.connectionString(held.path()), "--db", later.folder().string(),
                          "--yes", "--journal-dir", journals.string(), "--report", report.string()}),
                  cli_test::serverLogin(server))
                  .exitStatus,
              0);
    const Rows heldApplied = cli_test::storedRows(held.adminSession());
    const Rows laterApplied = cli_test::storedRows(later.adminSession());
    later.disconnectAdmin();

    const auto morningReport = home / "morning.csv";
    cli_test::HoldingTill till(held.connectionParams(FirebirdServer::kTestUser), cli_test::kLastTableRow);
    auto program = start({"revert", "--run", report.string(), "--journal-dir", journals.string(), "--yes", "--report",
                          morningReport.string()},
                         cli_test::serverLogin(server));
    ASSERT_TRUE(cli_test::waitUntilHeld(held.connectionParams(), cli_test::kFirstDepartmentRow));
    program->signal(SIGINT);
    const auto result = program->finish();
    till.release();
    EXPECT_EQ(result.exitStatus, 130) << result.out << result.err;
    EXPECT_EQ(cli_test::storedRows(held.adminSession()), heldApplied);
    EXPECT_EQ(cli_test::storedRows(later.adminSession()), laterApplied);
    const auto records = csvRecords(cli_test::readBytes(morningReport));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].at("outcome"), "failed");
    EXPECT_EQ(records[0].at("message").rfind("stopped: interrupted", 0), 0u) << records[0].at("message");
    EXPECT_EQ(records[1].at("message"), "not started");
    EXPECT_NE(cli_test::tableLine(result.out, "total").find("0 reverted, 0 skipped, 0 failed, 1 stopped, 1 not started;"),
              std::string::npos)
        << result.out;
}

// The case of the window's change looked at without --settings: preview says
// which journal folder it used and that this store has no journal there;
// with the window's settings file it finds the change and skips the store.
TEST_F(Runs, PreviewSaysWhereAStoreHasNoJournal)
{
    TempDatabase db(TempDatabase::Contents::SchemaAndDemoData);
    db.disconnectAdmin();
    const auto settings = home / "window" / "Update.ini";
    fs::create_directories(settings.parent_path());
    cli_test::writeSettings(settings, {"DB_PATH=" + db.folder().string(), "OLDRATE=6", "NEWRATE=7", "TAXCODE=0"});
    ASSERT_EQ(run({"apply", "--settings", settings.string(), "--yes"}).exitStatus, 0);

    const auto forgot = run(change({"preview", "--db", db.folder().string()}));
    EXPECT_EQ(forgot.exitStatus, 0) << forgot.err;
    EXPECT_NE(forgot.err.find("journal folder: " + (home / "data" / "update-selling-price" / "journal").string() +
                              " (the default: no --journal-dir or --settings)"),
              std::string::npos)
        << forgot.err;
    EXPECT_NE(forgot.out.find("\n  no journal here: "), std::string::npos) << forgot.out;

    const auto remembered = run({"preview", "--settings", settings.string()});
    EXPECT_EQ(remembered.exitStatus, 4) << remembered.out << remembered.err;
    EXPECT_NE(remembered.err.find("journal folder: " + (settings.parent_path() / "journal").string() +
                                  " (beside the --settings file)"),
              std::string::npos)
        << remembered.err;
    EXPECT_NE(remembered.out.find("skipped: already applied on"), std::string::npos) << remembered.out;
    EXPECT_EQ(remembered.out.find("no journal here"), std::string::npos) << remembered.out;
}

// A store of a stores file with a login of its own is taken back with that
// login: without the stores file its revert is refused by the server, and
// the prices stay as the night left them.
TEST_F(Runs, TheStoresFileGivesEachStoreItsLoginForTheRevert)
{
    FirebirdServer& server = FirebirdServer::shared();
    TempDatabase north(TempDatabase::Contents::SchemaAndDemoData);
    north.serveThrough(server);
    const Rows original = cli_test::storedRows(north.adminSession());
    const auto passwordFile = home / "north.pw";
    cli_test::writeBytes(passwordFile, server.password(FirebirdServer::kTestUser) + "\n");
    fs::permissions(passwordFile, fs::perms::owner_read);
    const auto storesFile = home / "stores.csv";
    cli_test::writeBytes(storesFile, "store,database,user,password_file\r\nNorth," +
                                         server.connectionString(north.path()) + ",TESTUSER," + passwordFile.string() +
                                         "\r\n");
    const auto report = home / "night.csv";
    ASSERT_EQ(run(change({"apply", "--stores", storesFile.string(), "--yes", "--journal-dir", journals.string(),
                          "--report", report.string()}))
                  .exitStatus,
              0);
    const Rows applied = cli_test::storedRows(north.adminSession());
    ASSERT_NE(applied, original);

    const std::vector<std::string> revert = {"revert", "--run", report.string(), "--journal-dir", journals.string(),
                                             "--yes"};
    const auto withoutLogin = run(revert);
    EXPECT_EQ(withoutLogin.exitStatus, 1) << withoutLogin.out << withoutLogin.err;
    EXPECT_NE(cli_test::tableLine(withoutLogin.out, "North").find("refused the login of user BVTTOY"), std::string::npos)
        << withoutLogin.out;
    EXPECT_EQ(cli_test::storedRows(north.adminSession()), applied);

    std::vector<std::string> withStores = revert;
    withStores.insert(withStores.end(), {"--stores", storesFile.string()});
    const auto withLogin = run(withStores);
    EXPECT_EQ(withLogin.exitStatus, 0) << withLogin.out << withLogin.err;
    EXPECT_EQ(cli_test::storedRows(north.adminSession()), original);
    EXPECT_EQ((withLogin.out + withLogin.err).find(server.password(FirebirdServer::kTestUser)), std::string::npos);
}

}  // namespace
