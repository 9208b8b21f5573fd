// A pass's plan through its journal, with no database: the writer plans
// every row, streams the plan back from the file, is told how each row ended
// (one in 20 not as planned: repriced, found changed or left alone, in
// turn), writes its trailer; the reader then yields the rows as changed,
// checking the seal. Each store size runs in a process of its own, whose
// peak memory must not follow the plan's length.
//
//   journal_bench_plan [--rows N] [--small-rows M] [--rounds K]
//
// Exit status: 0 all targets met, 1 a run failed, 2 a target missed or the
// arguments are wrong.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "PeakMemory.h"
#include "journal/JournalReader.h"
#include "journal/JournalWriter.h"
#include "update/Plan.h"

namespace {

namespace fs = std::filesystem;

// Hidden from the usage text: measure() starts this same program again with it, and main takes
// that path only for exactly this flag, a row count and a folder.
constexpr const char* kChildFlag = "--one-size";
constexpr double kPeakMegabytesMax = 64.0;
// The large plan's peak against the small one's, and its time.
constexpr double kPeakGrowthMax = 1.2;
// Holds for the default sizes, which differ by a factor of about 9.93, so it leaves some 6% above
// growth in step with the rows. main scales it for other sizes.
constexpr double kTimeGrowthMax = 10.5;

constexpr const char* kUsage =
    "usage: journal_bench_plan [--rows N] [--small-rows M] [--rounds K]\n"
    "  --rows N        rows of the large plan (default 1500000)\n"
    "  --small-rows M  rows of the plan it is compared with (default 151000)\n"
    "  --rounds K      runs of each size, the median time and the highest peak count (default 3)\n"
    "exit status: 0 all targets met, 1 a run failed, 2 a target missed or the arguments are wrong\n";

// One run's figures in the child. In the parent, measure() fills the same type with medians and
// the highest peak over all rounds.
struct Figures {
    double writeSeconds = 0;  // plan, stream back, outcomes, trailer
    double readSeconds = 0;   // the rows as changed, the seal checked
    long peakKiB = 0;
};

using Clock = std::chrono::steady_clock;
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One store size, in this process: its figures on standard output.
int runOneSize(std::int64_t rows, const fs::path& folder)
{
    journal::JournalInfo info;
    info.database = "/srv/store/VURADEZ.GDB";
    info.databaseId = "local:/srv/store/VURADEZ.GDB";
    // The same 6 to 7 change that the planned prices below are computed with.
    info.change = {6, 7, "1"};
    info.program = "journal_bench_plan";
    Figures figures;
    fs::path file;
    auto start = Clock::now();
    {
        // The writer lives in a block of its own so that it is destroyed before the clock is read
        // and before the file is opened for reading; whatever its destructor does counts as
        // writing time.
        journal::JournalWriter writer(folder, info);
        file = writer.file();
        update::PlannedRow row;
        // A fifth of the rows departments' and scanned codes', the rest PLUs'.
        const std::int64_t perTable[] = {rows / 10, rows - rows / 5, rows / 10};
        // For 151,000 rows the three tables get 15,100, 120,800 and 15,100.
        for (std::size_t t = 0; t < 3; ++t)
            for (std::int64_t i = 0; i < perTable[t]; ++i) {
                row.table = t;
                row.menuCode = "01";
                // Codes start again in each table, so the same code occurs in more than one table
                // and only table and code together tell rows apart.
                row.code = std::to_string(100000000 + i);
                // Prices run from 1.00 to 90.99 in steps of a cent and repeat after 9,000 rows.
                const double price = 1.0 + static_cast<double>(i % 9000) / 100.0;
                row.guard = update::StoredPrice::ofDouble(price);
                // The price after the change, left unrounded: the row with i = 6 has a guard of
                // 1.06 and is to be stored as about 1.07.
                row.stored = update::StoredPrice::ofDouble(price * 1.07 / 1.06);
                writer.planRow(row);
            }
        // Every row must be planned before this call; only then is the plan read back through
        // plan().
        writer.planComplete();
        update::PlanSource& plan = writer.plan();
        std::int64_t n = 0;
        for (std::size_t t = 0; t < 3; ++t) {
            plan.startTable(t);
            while (plan.next(row)) {
                // n counts across all three tables, so the pattern doesn't restart with a table.
                // Three of every 60 rows end otherwise than planned: of 151,000 rows that is
                // 7,550.
                const std::int64_t k = n++ % 60;
                const update::RowOutcome outcome = k == 0   ? update::RowOutcome::Repriced
                                                   : k == 20 ? update::RowOutcome::AlreadyChanged
                                                   : k == 40 ? update::RowOutcome::LeftAlone
                                                             : update::RowOutcome::Applied;
                // A price that differs from the planned one, such as 1.50 for a guard of 1.00.
                // Only a repriced row reports it; the other outcomes hand back the planned values.
                const update::StoredPrice newer = update::StoredPrice::ofDouble(row.guard.toDouble() + 0.5);
                if (outcome == update::RowOutcome::Repriced) writer.rowEnded(outcome, row, newer, newer);
                else writer.rowEnded(outcome, row, row.guard, row.stored);
            }
        }
        // A pass would commit its database between these two calls; here nothing lies between
        // them, so the time is the journal's alone.
        writer.beforeCommit();
        writer.committed();
    }
    figures.writeSeconds = since(start);
    start = Clock::now();
    const journal::JournalInfo written = journal::readJournalInfo(file);
    journal::JournalRows read(file);
    // Set before the first row is taken, so that the check covers all of them as they stream past.
    read.followSeal(written);
    journal::JournalRow row;
    std::int64_t yielded = 0;
    while (read.next(row)) ++yielded;
    // Asked only once next() has run out of rows; an empty answer means the seal agrees.
    const std::string mismatch = read.sealMismatch();
    figures.readSeconds = since(start);
    // The expected count comes from the journal's own information, not from the rows argument.
    if (!mismatch.empty() || yielded != written.listedTotal())
        throw std::runtime_error("the journal read back is not as written: " + mismatch);
    // Taken last, so that the one peak covers both writing and reading.
    figures.peakKiB = update_bench::ownPeakResidentKiB();
    fs::remove(file);
    // measure() parses this line with fscanf, so the order and number of the fields must change in
    // both places together.
    std::printf("%.6f %.6f %ld %lld\n", figures.writeSeconds, figures.readSeconds, figures.peakKiB,
                static_cast<long long>(yielded));
    return 0;
}

// Runs the rounds one after another. The write and read medians are taken separately and may come
// from different rounds; with an even number of rounds each is the upper of the middle two.
Figures measure(std::int64_t rows, int rounds, const fs::path& folder)
{
    std::vector<double> writes, reads;
    Figures worst;
    for (int i = 0; i < rounds; ++i) {
        // The link is resolved here because inside the shell that popen starts, /proc/self would
        // be the shell itself.
        const std::string command = fs::read_symlink("/proc/self/exe").string() + " " + kChildFlag + " " +
                                    std::to_string(rows) + " '" + folder.string() + "'";
        FILE* child = popen(command.c_str(), "r");
        if (!child) throw std::runtime_error("the run of one size could not start");
        Figures run;
        long long yielded = 0;
        const int got = std::fscanf(child, "%lf %lf %ld %lld", &run.writeSeconds, &run.readSeconds, &run.peakKiB,
                                    &yielded);
        // pclose comes first in the test so that the child is waited for even when its line could
        // not be parsed.
        if (pclose(child) != 0 || got != 4) throw std::runtime_error("the run of " + std::to_string(rows) + " rows failed");
        writes.push_back(run.writeSeconds);
        reads.push_back(run.readSeconds);
        worst.peakKiB = std::max(worst.peakKiB, run.peakKiB);
    }
    std::sort(writes.begin(), writes.end());
    std::sort(reads.begin(), reads.end());
    worst.writeSeconds = writes[writes.size() / 2];
    worst.readSeconds = reads[reads.size() / 2];
    return worst;
}

// A value equal to its limit still meets the target.
bool report(const std::string& what, double value, const char* unit, double limit)
{
    const bool met = value <= limit;
    std::printf("%-58s %10.3f %-3s  target at most %.3f %s  %s\n", what.c_str(), value, unit, limit, unit,
                met ? "met" : "MISSED");
    return met;
}

std::int64_t wholeNumber(const std::string& flag, const std::string& value)
{
    std::size_t used = 0;
    try {
        const std::int64_t number = std::stoll(value, &used);
        // "12x" stops at two characters used and is refused, as are 0, negative numbers and
        // numbers too large for stoll, which throws.
        if (used == value.size() && number > 0) return number;
    } catch (const std::exception&) {
    }
    throw std::invalid_argument(flag + " takes a whole number above 0");
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        // Inside the try block, so a child that fails prints its error and exits with a status
        // other than 0, which measure() turns into a failed run.
        if (argc == 4 && std::string(argv[1]) == kChildFlag) return runOneSize(std::stoll(argv[2]), argv[3]);
        std::int64_t rows = 1'500'000, smallRows = 151'000;
        int rounds = 3;
        for (int i = 1; i < argc; ++i) {
            const std::string flag = argv[i];
            if (flag == "--help" || flag == "-h") {
                std::fputs(kUsage, stdout);
                return 0;
            }
            if (flag != "--rows" && flag != "--small-rows" && flag != "--rounds")
                throw std::invalid_argument("unknown option " + flag);
            if (i + 1 >= argc) throw std::invalid_argument(flag + " needs a value");
            const std::int64_t value = wholeNumber(flag, argv[++i]);
            // Rounds above 100 are cut to 100 without a message.
            if (flag == "--rows") rows = value;
            else if (flag == "--small-rows") smallRows = value;
            else rounds = static_cast<int>(std::min<std::int64_t>(value, 100));
        }
        std::string pattern = (fs::temp_directory_path() / "journal-bench-plan-XXXXXX").string();
        // Replaces the X's in the string itself, so pattern holds the real folder name afterwards.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        const fs::path folder = pattern;
        const Figures small = measure(smallRows, rounds, folder);
        const Figures large = measure(rows, rounds, folder);
        fs::remove_all(folder);

        const std::string of = " rows, planned, streamed back, outcomes, trailer";
        std::printf("%-58s %10.3f s\n", (std::to_string(smallRows) + of).c_str(), small.writeSeconds);
        std::printf("%-58s %10.3f s\n", (std::to_string(rows) + of).c_str(), large.writeSeconds);
        std::printf("%-58s %10.3f s\n", (std::to_string(smallRows) + " rows read back as changed, seal checked").c_str(),
                    small.readSeconds);
        std::printf("%-58s %10.3f s\n", (std::to_string(rows) + " rows read back as changed, seal checked").c_str(),
                    large.readSeconds);
        std::printf("%-58s %10.1f MB\n", ("peak memory, " + std::to_string(smallRows) + " rows").c_str(),
                    small.peakKiB / 1024.0);
        bool met = true;
        // &= does not short-circuit, so each target is measured and printed even after one was
        // missed.
        met &= report("peak memory, " + std::to_string(rows) + " rows", large.peakKiB / 1024.0, "MB", kPeakMegabytesMax);
        met &= report("peak memory, the large plan against the small, x",
                      static_cast<double>(large.peakKiB) / static_cast<double>(std::max(1L, small.peakKiB)), "",
                      kPeakGrowthMax);
        // 10.5 x for 1,500,000 rows against 151,000; in proportion for other sizes.
        const double sizes = static_cast<double>(rows) / static_cast<double>(smallRows);
        // With 302,000 rows against 151,000 the sizes differ by 2, and the limit becomes about
        // 2.11.
        met &= report("time, the large plan against the small, x",
                      (large.writeSeconds + large.readSeconds) / std::max(1e-9, small.writeSeconds + small.readSeconds),
                      "", kTimeGrowthMax * sizes / (1'500'000.0 / 151'000.0));
        return met ? 0 : 2;
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "journal_bench_plan: %s\n%s", e.what(), kUsage);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "journal_bench_plan: %s\n", e.what());
        return 1;
    }
}
