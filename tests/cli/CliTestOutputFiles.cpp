/*
 * Checks what the program leaves in its output files: the --csv target of a preview, for several
 * kinds of target and for complete and failed runs, and the --report file of an interrupted apply.
 * Each parameterised case brings one function that prepares the target in an empty folder and one
 * that inspects the result, while the shared test body runs the preview between them and supplies
 * the expected bytes from a reference run. A FIFO with a reader and the interrupted report have
 * tests of their own, because they need something set up around the running program.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "CliTestFixture.h"
#include "HeldRows.h"
#include "support/FirebirdServer.h"

namespace {

namespace fs = std::filesystem;
using OutputFiles = cli_test::CliTest;
using test_support::FirebirdServer;
using test_support::TempDatabase;

// Text the program would not write itself, so finding it afterwards shows that the file was left
// alone.
constexpr const char* kOldFile = "the old file\n";

// Nothing but the target (and what the case made) is left in the folder: no
// temporary file outlives the run.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, and the cases compare the result with a sorted list.
    std::sort(names.begin(), names.end());
    return names;
}

// One kind of target. `make` runs before the program and `check` after it, both on the same
// folder, so whatever `make` creates there must be allowed for in `check`.
struct CsvCase {
    const char* name;
    // Makes the target in `folder`; returns what --csv is given.
    std::function<std::string(const fs::path& folder)> make;
    // Adds a store path that does not exist as a second --db, after the good one.
    bool storeFails;  // a second store that cannot be previewed
    int exitStatus;
    // What the test checks afterwards; `csv` is what a complete preview writes.
    std::function<void(const fs::path& folder, const std::string& csv, const cli_test::ProgramResult&)> check;
};

void PrintTo(const CsvCase& c, std::ostream* out) { *out << c.name; }

class CsvTarget : public OutputFiles, public ::testing::WithParamInterface<CsvCase> {};

// What --csv does with each kind of target, when the preview completes and
// when a store fails.
TEST_P(CsvTarget, ReplacesOnlyCompleteAndWritesStreamsDirectly)
{
    TempDatabase db(TempDatabase::Contents::SchemaAndDemoData);
    db.disconnectAdmin();
    // The CSV a complete preview of this store writes, to compare with.
    const auto reference = home / "reference.csv";
    // Written outside the case's folder, so that it does not turn up in the listing of names.
    // Preview leaves the database as it was, so the second run below must give the same bytes.
    ASSERT_EQ(run(change({"preview", "--db", db.folder().string(), "--csv", reference.string()})).exitStatus, 0);
    const std::string csv = cli_test::readBytes(reference);
    // Guards the comparison: an empty or wrong reference would let a case pass without real prices
    // in its file.
    ASSERT_NE(csv.find("MAS_PLU,01,1005,37.94,"), std::string::npos) << csv;

    const fs::path folder = home / "out";
    fs::create_directories(folder);
    const std::string target = GetParam().make(folder);
    std::vector<std::string> arguments = {"preview", "--db", db.folder().string(), "--csv", target};
    if (GetParam().storeFails) arguments.insert(arguments.end(), {"--db", (home / "gone").string()});
    const auto result = run(change(arguments));
    EXPECT_EQ(result.exitStatus, GetParam().exitStatus) << result.err;
    // With a failed store there is no complete CSV to compare with, so the case gets an empty
    // string and checks the folder or the messages instead.
    GetParam().check(folder, GetParam().storeFails ? std::string() : csv, result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvTarget,
    ::testing::Values(
        CsvCase{"RegularFileKeepsItsMode",
                [](const fs::path& folder) {
                    cli_test::writeBytes(folder / "changes.csv", kOldFile);
                    // With the common umask of 022 a newly made file would get 0644, so 0640
                    // afterwards shows that the old file's mode was carried over.
                    fs::permissions(folder / "changes.csv", fs::perms(0640));
                    return (folder / "changes.csv").string();
                },
                false, 0,
                [](const fs::path& folder, const std::string& csv, const cli_test::ProgramResult&) {
                    EXPECT_EQ(cli_test::readBytes(folder / "changes.csv"), csv);
                    EXPECT_EQ(fs::status(folder / "changes.csv").permissions(), fs::perms(0640));
                    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"changes.csv"});
                }},
        CsvCase{"RegularFileKeptWhenAStoreFails",
                [](const fs::path& folder) {
                    cli_test::writeBytes(folder / "changes.csv", kOldFile);
                    return (folder / "changes.csv").string();
                },
                true, 1,
                [](const fs::path& folder, const std::string&, const cli_test::ProgramResult& result) {
                    // The first store can be previewed, yet its rows must not reach the file,
                    // because a partial CSV could be mistaken for a complete one.
                    EXPECT_EQ(cli_test::readBytes(folder / "changes.csv"), kOldFile);
                    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"changes.csv"});
                    EXPECT_NE(result.err.find("no CSV was written"), std::string::npos) << result.err;
                }},
        CsvCase{"NewFileNotMadeWhenAStoreFails",
                [](const fs::path& folder) { return (folder / "changes.csv").string(); }, true, 1,
                [](const fs::path& folder, const std::string&, const cli_test::ProgramResult&) {
                    EXPECT_TRUE(namesIn(folder).empty());
                }},
        CsvCase{"SymbolicLinkTargetReplaced",
                [](const fs::path& folder) {
                    cli_test::writeBytes(folder / "target.csv", kOldFile);
                    // The link is relative, so it resolves against its own folder and not against
                    // the program's working directory.
                    fs::create_symlink("target.csv", folder / "link.csv");
                    return (folder / "link.csv").string();
                },
                false, 0,
                [](const fs::path& folder, const std::string& csv, const cli_test::ProgramResult&) {
                    // Renaming a finished file onto the link's own path would turn the link into a
                    // regular file. The replacement has to happen at the path it points to.
                    EXPECT_TRUE(fs::is_symlink(folder / "link.csv"));
                    EXPECT_EQ(cli_test::readBytes(folder / "target.csv"), csv);
                    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"link.csv", "target.csv"}));
                }},
        CsvCase{"DanglingLinkTargetMade",
                [](const fs::path& folder) {
                    // Nothing exists under the target name yet, so the program has to follow the
                    // link and create the file there, not treat the link as missing or replace it.
                    fs::create_symlink("target.csv", folder / "link.csv");
                    return (folder / "link.csv").string();
                },
                false, 0,
                [](const fs::path& folder, const std::string& csv, const cli_test::ProgramResult&) {
                    EXPECT_TRUE(fs::is_symlink(folder / "link.csv"));
                    EXPECT_EQ(cli_test::readBytes(folder / "target.csv"), csv);
                }},
        CsvCase{"FifoWithoutReaderRefusedBeforeConnecting",
                [](const fs::path& folder) {
                    ::mkfifo((folder / "pipe").c_str(), 0600);
                    // An ordinary open for writing would block until a reader came. The run must
                    // end with status 2 instead of hanging.
                    return (folder / "pipe").string();
                },
                false, 2,
                [](const fs::path&, const std::string&, const cli_test::ProgramResult& result) {
                    EXPECT_NE(result.err.find("--csv: cannot write"), std::string::npos) << result.err;
                }},
        CsvCase{"DeviceWrittenDirectly", [](const fs::path&) { return std::string("/dev/null"); }, false, 0,
                [](const fs::path&, const std::string&, const cli_test::ProgramResult&) {
                    // A device must not be replaced by a regular file through a temporary file and
                    // a rename, so its type is checked after the run.
                    EXPECT_TRUE(fs::is_character_file("/dev/null"));
                }},
        CsvCase{"DevStdoutIsStandardOutput", [](const fs::path&) { return std::string("/dev/stdout"); }, false, 0,
                [](const fs::path&, const std::string& csv, const cli_test::ProgramResult& result) {
                    // Compared as a whole, so a single line of the report mixed into stdout would
                    // fail the case.
                    EXPECT_EQ(result.out, csv) << "the report moves to stderr";
                    EXPECT_NE(result.err.find("prices would change"), std::string::npos);
                }}),
    [](const auto& info) { return std::string(info.param.name); });

// A FIFO gets the whole CSV, written directly.
TEST_F(OutputFiles, FifoWithAReader)
{
    TempDatabase db(TempDatabase::Contents::SchemaAndDemoData);
    db.disconnectAdmin();
    const auto fifo = home / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Open before the program, so that it finds a reader; the CSV fits the pipe.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // run() returns after the program has ended, so the whole CSV waits in the pipe until the loop
    // below reads it.
    const auto result = run(change({"preview", "--db", db.folder().string(), "--csv", fifo.string()}));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    std::string got;
    char chunk[4096];
    // The reader does not block: read() gives 0 once the pipe is empty and has no writer, and -1
    // on an error. Either ends the loop.
    for (ssize_t n; (n = ::read(reader, chunk, sizeof chunk)) > 0;) got.append(chunk, std::size_t(n));
    ::close(reader);
    // The rows are parsed and counted, so a CSV cut off on its way through the pipe gives a
    // smaller number.
    EXPECT_EQ(cli_test::csvPriceRows(got).size(), 137u) << got;
}

// The report is written after Ctrl-C too: the store that was stopped and
// the one never begun are both there, as failed.
TEST_F(OutputFiles, TheReportIsWrittenAfterCtrlC)
{
    FirebirdServer& server = FirebirdServer::shared();
    TempDatabase held(TempDatabase::Contents::SchemaAndDemoData);
    TempDatabase later(TempDatabase::Contents::SchemaAndDemoData);
    // The first store goes through the server, so that the till can hold a row in it while the
    // program works. The second is only a folder path and should never be opened.
    held.serveThrough(server);
    later.disconnectAdmin();
    const auto report = home / "report.csv";
    // Unlike the CSV of a failed preview, the report must replace this old text even though the
    // run did not complete.
    cli_test::writeBytes(report, kOldFile);
    cli_test::HoldingTill till(held.connectionParams(FirebirdServer::kTestUser), cli_test::kLastTableRow);
    auto program = start(change({"apply", "--db", server.connectionString(held.path()), "--db", later.folder().string(),
                                 "--yes", "--journal-dir", journals.string(), "--report", report.string()}),
                         cli_test::serverLogin(server));
    // Once this row is held the first store's pass is under way, and the till keeps it from
    // finishing before the signal.
    ASSERT_TRUE(cli_test::waitUntilHeld(held.connectionParams(), cli_test::kFirstDepartmentRow));
    // SIGTERM is expected to end the run just as Ctrl-C does, with exit status 130.
    program->signal(SIGTERM);
    const auto result = program->finish();
    till.release();
    EXPECT_EQ(result.exitStatus, 130) << result.out << result.err;

    const std::string text = cli_test::readBytes(report);
    journal::CsvReader reader(text);
    // Skips the header, so that the next two records are the stores in the order they were given.
    ASSERT_TRUE(reader.next());
    const auto first = reader.next();
    const auto second = reader.next();
    ASSERT_TRUE(first && second) << text;
    EXPECT_EQ((*first)[2], "failed");
    // A prefix check: rfind with position 0 matches only at the start, so the message may go on
    // after these words.
    EXPECT_EQ((*first)[6].rfind("stopped: interrupted, nothing changed", 0), 0u) << (*first)[6];
    EXPECT_EQ((*second)[0], later.folder().string());
    EXPECT_EQ((*second)[2], "failed");
    EXPECT_EQ((*second)[6], "not started");
    // Exactly one record for each store, with nothing after them.
    EXPECT_FALSE(reader.next());
}

}  // namespace
