/*
 * Sends SIGINT or SIGTERM to running apply and revert commands and checks that the database ends
 * up wholly changed or wholly unchanged, in agreement with what the program printed and its exit
 * status. The Interrupt tests at random moments first time full runs, then draw delays from that
 * time and hand fresh copies of a database file to interruptOnce, which compares the rows with the
 * two permitted states. The remaining tests work through a server and make the moment certain: a
 * till holds a row the pass still needs, the signal is sent, and the till lets go once the program
 * has ended.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "CliTestFixture.h"
#include "HeldRows.h"
#include "support/FirebirdServer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test_support::FirebirdServer;
using test_support::TempDatabase;

// Runs interrupted at a random moment, for each of apply and revert.
constexpr int kRuns = 12;

using Rows = std::map<cli_test::RowKey, cli_test::StoredRow>;

// Opens the file by its bare path, with no server name in front. The session is a local, so it is
// destroyed before the caller copies the file or starts the program on it.
Rows rowsOf(const fs::path& file)
{
    firebird::DatabaseSession session;
    session.connect({"SYSDBA", "", file.string()});
    return cli_test::storedRows(session);
}

// Empties the folder first, so whatever it held is lost. The file keeps its name because the
// callers pass the folder, not the file, to --db.
fs::path copyInto(const fs::path& file, const fs::path& folder)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(file, folder / file.filename());
    return folder / file.filename();
}

// How an interrupted run ended, from what it said; the test then checks
// that the database agrees.
enum class Said { Nothing, Done, NothingChanged };

// Done is tested before the stop phrases, so a run that reports its store as applied counts as
// Done even if it also mentions the interrupt.
Said whatApplySaid(const cli_test::ProgramResult& result)
{
    if (result.exitStatus == -1) return Said::Nothing;  // ended by the signal before main took it
    // A store's line, not the totals' "0 applied".
    if (result.out.find("  applied, journal") != std::string::npos) return Said::Done;
    const bool stopped = result.out.find("stopped: interrupted") != std::string::npos ||
                         result.out.find("not started") != std::string::npos ||
                         result.err.find("nothing was changed") != std::string::npos;
    // Output with none of the known phrases gives Nothing, which interruptOnce accepts only with
    // exit status -1. A run that ended by itself without saying how therefore fails the test.
    return stopped ? Said::NothingChanged : Said::Nothing;
}

// The same classification for revert, whose outcome is looked for on the error output alone.
Said whatRevertSaid(const cli_test::ProgramResult& result)
{
    if (result.exitStatus == -1) return Said::Nothing;
    if (result.err.find("restored ") != std::string::npos) return Said::Done;
    return result.err.find("nothing was changed") != std::string::npos ? Said::NothingChanged : Said::Nothing;
}

// Draws delays evenly from zero to the longest, both ends included, in whole microseconds. The
// seed differs from one test run to the next, so a failing moment is known only from the trace in
// interruptOnce.
class RandomMoments {
public:
    explicit RandomMoments(Clock::duration longest) : longest_(longest), random_(std::random_device{}()) {}
    Clock::duration next()
    {
        std::uniform_int_distribution<long long> pick(0, std::chrono::duration_cast<std::chrono::microseconds>(longest_).count());
        return std::chrono::microseconds(pick(random_));
    }

private:
    Clock::duration longest_;
    std::mt19937 random_;
};

class Interrupt : public cli_test::CliTest {
protected:
    // Runs the program, sends it `signal` after `delay` (from its start), and
    // checks the database is all or nothing and the program said which.
    void interruptOnce(const std::vector<std::string>& arguments, Clock::duration delay,
                       int signal, const fs::path& database, const Rows& unchanged, const Rows& done,
                       const std::function<Said(const cli_test::ProgramResult&)>& said, int& stopped)
    {
        SCOPED_TRACE("signal " + std::to_string(signal) + " after " +
                     std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(delay).count()) + " us");
        auto program = start(arguments);
        std::this_thread::sleep_for(delay);
        program->signal(signal);
        const auto result = program->finish();
        // Read only after finish(), so the rows are the final state and not one seen while the
        // program was still working.
        const Rows rows = rowsOf(database);
        const bool isDone = rows == done;
        // A failed ASSERT leaves this helper only; the caller's loop goes on to its next round,
        // and this round is not counted in stopped.
        ASSERT_TRUE(isDone || rows == unchanged) << "half a change\n" << result.out << result.err;
        switch (said(result)) {
        case Said::Done:
            EXPECT_TRUE(isDone) << result.out << result.err;
            // Both are right for a finished change: the signal may come after the program has
            // ended, or after the commit but before the exit. 130 is expected for SIGTERM as well
            // as SIGINT.
            EXPECT_TRUE(result.exitStatus == 0 || result.exitStatus == 130) << result.exitStatus;
            break;
        case Said::NothingChanged:
            EXPECT_FALSE(isDone) << result.out << result.err;
            EXPECT_EQ(result.exitStatus, 130) << result.out << result.err;
            ++stopped;
            break;
        case Said::Nothing:
            // Only a signal that came before the program's first instruction.
            EXPECT_EQ(result.exitStatus, -1) << result.out << result.err;
            // Such a run is not added to stopped, so it cannot satisfy the callers' check that
            // some run was interrupted.
            EXPECT_FALSE(isDone);
            break;
        }
    }
};

TEST_F(Interrupt, ApplyStoppedAtRandomMomentsChangesAllOrNothingAndSaysWhich)
{
    TempDatabase original(TempDatabase::Contents::SchemaAndDemoData);
    original.disconnectAdmin();
    const Rows before = rowsOf(original.path());

    // Runs to their end: the prices to expect and how long a run lasts, the
    // shorter of two (a run slowed by the machine's load would put most
    // moments after the commit).
    Clock::duration runTime = Clock::duration::max();
    fs::path finished;
    for (const char* name : {"finished", "finished-again"}) {
        // Timed from before the start to the end of the process, because the delays in
        // interruptOnce also count from the start.
        finished = copyInto(original.path(), home / name);
        const auto began = Clock::now();
        const auto full = run(change({"apply", "--db", finished.parent_path().string(), "--yes", "--journal-dir",
                                      (home / (std::string(name) + "-journal")).string()}));
        runTime = std::min(runTime, Clock::now() - began);
        ASSERT_EQ(full.exitStatus, 0) << full.err;
    }
    const Rows after = rowsOf(finished);
    // If the two were equal, interruptOnce would take an untouched database for a finished one.
    ASSERT_NE(after, before);

    // The extra fifth lets some signals fall after the end. A run of 500 ms gives moments from 0
    // to 600 ms, so about one in six comes later than a run of that length.
    RandomMoments moments(runTime + runTime / 5);
    int stopped = 0;
    for (int i = 0; i < kRuns; ++i) {
        // Every round has its own store and journal folder, since a folder that already records
        // the pass would make apply skip the database.
        const fs::path folder = home / ("run" + std::to_string(i));
        const fs::path copy = copyInto(original.path(), folder / "store");
        interruptOnce(change({"apply", "--db", copy.parent_path().string(), "--yes", "--journal-dir",
                              (folder / "journal").string()}),
                      moments.next(), i % 2 ? SIGTERM : SIGINT, copy, before, after, whatApplySaid, stopped);
    }
    // Without this the test would also pass if every signal came too late to stop anything.
    EXPECT_GT(stopped, 0) << "no run was interrupted before its commit";
}

TEST_F(Interrupt, RevertStoppedAtRandomMomentsRestoresAllOrNothingAndSaysWhich)
{
    TempDatabase original(TempDatabase::Contents::SchemaAndDemoData);
    original.disconnectAdmin();
    const Rows before = rowsOf(original.path());
    const fs::path store = copyInto(original.path(), home / "store");
    // Kept apart from the journals folder, which reset() deletes before each run.
    const fs::path pristineJournals = home / "pristine-journal";
    ASSERT_EQ(run(change({"apply", "--db", store.parent_path().string(), "--yes", "--journal-dir",
                          pristineJournals.string()}))
                  .exitStatus,
              0);
    const Rows applied = rowsOf(store);
    const fs::path appliedFile = home / "applied.gdb";
    fs::copy_file(store, appliedFile);
    const fs::path passJournal = cli_test::journalFiles(pristineJournals).at(0);

    // Each run from the same start: the applied file at the journal's path, the journals untouched.
    auto reset = [&] {
        fs::copy_file(appliedFile, store, fs::copy_options::overwrite_existing);
        fs::remove_all(journals);
        fs::create_directories(journals);
        fs::copy_file(passJournal, journals / passJournal.filename());
    };
    // Built once and valid for all rounds, because reset() puts the journal back under the same
    // name.
    const std::vector<std::string> revert = {"revert", (journals / passJournal.filename()).string(), "--yes"};
    reset();
    const auto began = Clock::now();
    const auto full = run(revert);
    const auto runTime = Clock::now() - began;
    ASSERT_EQ(full.exitStatus, 0) << full.err;
    ASSERT_EQ(rowsOf(store), before);

    RandomMoments moments(runTime + runTime / 5);
    int stopped = 0;
    for (int i = 0; i < kRuns; ++i) {
        reset();
        // The states are the other way round from apply: unchanged means the applied prices, done
        // means the original ones.
        interruptOnce(revert, moments.next(), i % 2 ? SIGTERM : SIGINT, store, applied, before,
                      whatRevertSaid, stopped);
    }
    EXPECT_GT(stopped, 0) << "no run was interrupted before its commit";
}

// Moments made certain with a till holding a row of the last table, so the
// pass cannot reach its commit: a pass that committed on a stop fails here.
struct StopMoment {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    // Returns once the pass is at the moment.
    std::function<bool(test_support::TempDatabase&, cli_test::RunningProgram&)> reached;
};

// GoogleTest finds this by its argument's type and prints the name instead of the struct's raw
// bytes.
void PrintTo(const StopMoment& moment, std::ostream* out) { *out << moment.name; }

class StopAt : public Interrupt, public ::testing::WithParamInterface<StopMoment> {};

TEST_P(StopAt, ApplyAndPreviewStopWithNothingChanged)
{
    FirebirdServer& server = FirebirdServer::shared();
    TempDatabase db(TempDatabase::Contents::SchemaAndDemoData);
    db.serveThrough(server);
    const Rows before = cli_test::storedRows(db.adminSession());
    const cli_test::ProgramEnvironment login = cli_test::serverLogin(server);
    const auto csv = home / "changes.csv";
    cli_test::writeBytes(csv, "the old file\n");

    for (const std::string command : {"apply", "preview"}) {
        SCOPED_TRACE(command);
        // The row must be held before the program starts, or the pass could commit before the
        // signal.
        cli_test::HoldingTill till(db.connectionParams(FirebirdServer::kTestUser), cli_test::kLastTableRow);
        std::vector<std::string> arguments = {command, "--db", server.connectionString(db.path())};
        if (command == "apply") arguments.insert(arguments.end(), {"--yes", "--journal-dir", journals.string()});
        else arguments.insert(arguments.end(), {"--csv", csv.string()});
        auto program = start(change(arguments), login);
        ASSERT_TRUE(GetParam().reached(db, *program));
        program->signal(SIGINT);
        const auto result = program->finish();
        // Released only after the program has ended; any earlier and the pass could get past the
        // row to its commit.
        till.release();

        EXPECT_EQ(result.exitStatus, 130) << result.out << result.err;
        EXPECT_NE(result.out.find("stopped: interrupted, nothing changed"), std::string::npos) << result.out;
        if (command == "apply") {
            EXPECT_NE(cli_test::tableLine(result.out, "total").find("0 applied, 0 skipped, 0 failed, 1 stopped;"),
                      std::string::npos)
                << result.out;
        }
        EXPECT_EQ(cli_test::storedRows(db.adminSession()), before);
        // For preview this shows that a stopped run leaves the earlier CSV file as it was.
        EXPECT_EQ(cli_test::readBytes(csv), "the old file\n");
    }
    for (const auto& file : cli_test::journalFiles(journals))
        EXPECT_EQ(journal::readJournal(file).info.state, journal::JournalState::RolledBack);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, StopAt,
    ::testing::Values(StopMoment{"AfterTheFirstTableWasRead",
                                 [](TempDatabase&, cli_test::RunningProgram& program) {
                                     return program.waitForError("MAS_PLU");
                                 }},
                      StopMoment{"AfterTheFirstBatchWasWritten",
                                 [](TempDatabase& db, cli_test::RunningProgram&) {
                                     // Seen from a separate connection: a row the pass has written
                                     // stays held until its transaction ends.
                                     return cli_test::waitUntilHeld(db.connectionParams(), cli_test::kFirstDepartmentRow);
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// A revert held up by a till after it has put back its first prices: Ctrl-C
// restores nothing, and the journal can be reverted afterwards all the same.
TEST_F(Interrupt, RevertStoppedAfterItsFirstWritesRestoresNothing)
{
    FirebirdServer& server = FirebirdServer::shared();
    TempDatabase db(TempDatabase::Contents::SchemaAndDemoData);
    db.serveThrough(server);
    const Rows before = cli_test::storedRows(db.adminSession());
    const cli_test::ProgramEnvironment login = cli_test::serverLogin(server);
    ASSERT_EQ(run(change({"apply", "--db", server.connectionString(db.path()), "--yes", "--journal-dir",
                          journals.string()}),
                  login)
                  .exitStatus,
              0);
    const Rows applied = cli_test::storedRows(db.adminSession());
    // Picked while the pass's journal is the only one, as a stopped revert can leave its own in
    // the same folder.
    const fs::path pass = cli_test::journalFiles(journals).at(0);

    {
        cli_test::HoldingTill till(db.connectionParams(FirebirdServer::kTestUser), cli_test::kLastTableRow);
        auto revert = start({"revert", pass.string(), "--yes"}, login);
        // A held department row proves the revert has begun writing, while the till keeps it from
        // finishing.
        ASSERT_TRUE(cli_test::waitUntilHeld(db.connectionParams(), cli_test::kFirstDepartmentRow));
        revert->signal(SIGINT);
        const auto result = revert->finish();
        till.release();
        EXPECT_EQ(result.exitStatus, 130) << result.err;
        EXPECT_NE(result.err.find("stopped: interrupted; nothing was changed"), std::string::npos) << result.err;
        EXPECT_EQ(cli_test::storedRows(db.adminSession()), applied);
    }
    // Runs with the till gone, from the same journal, and must now reach the original prices.
    const auto again = run({"revert", pass.string(), "--yes"}, login);
    EXPECT_EQ(again.exitStatus, 0) << again.err;
    EXPECT_EQ(cli_test::storedRows(db.adminSession()), before);
}

}  // namespace
