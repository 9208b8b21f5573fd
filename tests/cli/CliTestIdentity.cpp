// One database is one store however it is named: host names and addresses
// of one server, hard links, any spelling. A second name in the same run is
// skipped; in a later run the journal folder's guard finds the change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "CliTestFixture.h"
#include "platform/ThisProcess.h"
#include "support/FirebirdServer.h"

namespace {

using cli_test::tableLine;
using test_support::FirebirdServer;
using test_support::TempDatabase;

class Identity : public cli_test::CliTest {
protected:
    // The database as this machine's server, its host name and 127.1 name it.
    std::vector<std::string> namesOf(const TempDatabase& db) const
    {
        const std::string port = std::to_string(server.port());
        const std::string path = db.path().string();
        return {"127.0.0.1/" + port + ":" + path, platform::hostName() + "/" + port + ":" + path,
                "127.1/" + port + ":" + path};
    }

    cli_test::ProgramResult apply(const std::vector<std::string>& names, const std::string& jobs = "3")
    {
        std::vector<std::string> arguments = {"apply", "--yes", "--jobs", jobs, "--journal-dir", journals.string()};
        for (const std::string& name : names) arguments.insert(arguments.end(), {"--db", name});
        return run(change(arguments), cli_test::serverLogin(server));
    }

    FirebirdServer& server = FirebirdServer::shared();
    const std::map<cli_test::RowKey, cli_test::StoredRow> expected = cli_test::demoRowsAfterThePass({{6, 7, "1", false}});
};

TEST_F(Identity, ThreeNamesOfOneServerInOneRunChangeItOnce)
{
    ASSERT_FALSE(platform::hostName().empty());
    TempDatabase db(TempDatabase::Contents::SchemaAndDemoData);
    db.serveThrough(server);
    db.disconnectAdmin();
    const std::vector<std::string> names = namesOf(db);

    const auto result = apply(names);
    EXPECT_EQ(result.exitStatus, 4) << result.out << result.err;
    const auto applied = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
        return tableLine(result.out, name).find("applied") != std::string::npos;
    });
    ASSERT_NE(applied, names.end()) << result.out;
    for (const std::string& name : names) {
        if (name == *applied) continue;
        EXPECT_NE(tableLine(result.out, name).find("skipped: the same database as " + *applied), std::string::npos)
            << result.out;
    }
    EXPECT_EQ(cli_test::storedRows(db.adminSession()), expected);
    EXPECT_EQ(cli_test::journalFiles(journals).size(), 1u);
}

// Run by run, each through another name; the first journal rewritten as an
// earlier version wrote it (its format 1, the host name as typed, no file,
// no digest) is found all the same, and still reverts.
TEST_F(Identity, ThreeNamesOfOneServerInThreeRunsAndAnEarlierJournal)
{
    TempDatabase db(TempDatabase::Contents::SchemaAndDemoData);
    db.serveThrough(server);
    const auto original = cli_test::storedRows(db.adminSession());
    db.disconnectAdmin();
    const std::vector<std::string> names = namesOf(db);

    ASSERT_EQ(apply({names[1]}).exitStatus, 0);
    const auto journal = cli_test::journalFiles(journals).at(0);
    std::string earlier;
    journal::CsvReader reader(cli_test::readBytes(journal));
    while (auto record = reader.next()) {
        std::vector<std::string>& f = *record;
        if (f[0] == "#database_resolved" || f[0] == "#database_file" || f[0].rfind("#digest", 0) == 0) continue;
        if (f[0] == "#journal") f[2] = "1";
        if (f[0] == "#database_id") {
            std::string host = platform::hostName();
            std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
            EXPECT_EQ(f[1].rfind(host + "/" + std::to_string(server.port()) + ":", 0), 0u) << "as typed: " << f[1];
        }
        earlier += journal::csvRecord(f);
    }
    cli_test::writeBytes(journal, earlier);

    for (const std::string& name : {names[0], names[2]}) {
        SCOPED_TRACE(name);
        const auto again = apply({name});
        EXPECT_EQ(again.exitStatus, 4) << again.out << again.err;
        EXPECT_NE(tableLine(again.out, name).find("skipped: already applied on"), std::string::npos) << again.out;
        EXPECT_EQ(cli_test::storedRows(db.adminSession()), expected);
        db.disconnectAdmin();
    }
    EXPECT_EQ(cli_test::journalFiles(journals).size(), 1u);

    const auto revert = run({"revert", journal.string(), "--yes"}, cli_test::serverLogin(server));
    EXPECT_EQ(revert.exitStatus, 0) << revert.err;
    EXPECT_NE(revert.err.find("has no digest"), std::string::npos) << revert.err;
    EXPECT_EQ(cli_test::storedRows(db.adminSession()), original);
}

// A second folder whose VURADEZ.GDB is a hard link to the first's, one store
// at a time: the same file, so the same store, in one run and the next.
TEST_F(Identity, AHardLinkIsTheSameDatabase)
{
    TempDatabase db(TempDatabase::Contents::SchemaAndDemoData);
    db.disconnectAdmin();
    const std::filesystem::path linked = home / "linked";
    std::filesystem::create_directory(linked);
    std::filesystem::create_hard_link(db.path(), linked / "VURADEZ.GDB");
    const std::string first = db.folder().string(), second = linked.string();

    const auto result = run(change({"apply", "--yes", "--jobs", "1", "--journal-dir", journals.string(), "--db", first,
                                    "--db", second}));
    EXPECT_EQ(result.exitStatus, 4) << result.out << result.err;
    EXPECT_NE(tableLine(result.out, first).find("applied"), std::string::npos) << result.out;
    EXPECT_NE(tableLine(result.out, second).find("skipped: the same database as " + first), std::string::npos)
        << result.out;
    EXPECT_EQ(cli_test::storedRows(db.adminSession()), expected);
    db.disconnectAdmin();

    const auto again = run(change({"apply", "--yes", "--journal-dir", journals.string(), "--db", second}));
    EXPECT_EQ(again.exitStatus, 4) << again.out << again.err;
    EXPECT_NE(tableLine(again.out, second).find("skipped: already applied on"), std::string::npos) << again.out;
    EXPECT_EQ(cli_test::storedRows(db.adminSession()), expected);
    EXPECT_EQ(cli_test::journalFiles(journals).size(), 1u);
}

}  // namespace
