// Journals piling up at head office: `history` and the repeat guard with a
// folder of 1,000 journals of 75,000 rows each (about 3 GB), and the memory a
// revert of a 3,000,000-row journal takes. history and the guard read each
// journal's trailer only, so their time and memory must not follow the
// journals' sizes; a revert reads its journal as a stream.
//
//   journal_bench [--journals N] [--rows M] [--revert-rows R] [--rounds K] [--folder DIR]
//
// The synthetic journals are written once into DIR (default: a folder named
// after N and M under the temporary folder) and kept for later runs; one real
// store with a real pass of the change is added to them. The programs
// measured are the command line built beside the benchmark and, for the
// guard alone, the journal library in a child process. --revert-rows 0 skips
// the revert.
//
// Exit status: 0 all targets met, 1 a run failed, 2 a target missed.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "PeakMemory.h"
#include "Stores.h"
#include "SyntheticJournals.h"
#include "support/TiedProcess.h"

namespace {

namespace fs = std::filesystem;

constexpr double kHistorySecondsMax = 1.0;
constexpr double kGuardSecondsMax = 0.2;
// history's memory with large journals against the same count of small ones.
constexpr double kHistoryMemoryGrowthMax = 1.10;
constexpr double kRevertPeakMegabytesMax = 100.0;

struct Options {
    int journals = 1000;
    std::int64_t rows = 75'000;
    std::int64_t revertRows = 3'000'000;
    int rounds = 5;
    fs::path folder;
};

constexpr const char* kUsage =
    "usage: journal_bench [--journals N] [--rows M] [--revert-rows R] [--rounds K] [--folder DIR]\n"
    "  --journals N     journals in the folder, one of them a real store's (default 1000)\n"
    "  --rows M         rows of each synthetic journal (default 75000)\n"
    "  --revert-rows R  rows of the store reverted for its peak memory; 0 skips it (default 3000000)\n"
    "  --rounds K       runs of each timing, the median counts (default 5)\n"
    "  --folder DIR     where the synthetic journals are kept for later runs (default: the\n"
    "                   temporary folder, named after N and M)\n"
    "exit status: 0 all targets met, 1 a run failed, 2 a target missed or the arguments are wrong\n";

std::int64_t wholeNumber(const std::string& flag, const std::string& value)
{
    std::size_t used = 0;
    try {
        const std::int64_t number = std::stoll(value, &used);
        if (used == value.size()) return number;
    } catch (const std::exception&) {
    }
    throw std::invalid_argument(flag + " takes a whole number");
}

// Nothing when the benchmark is only to say how it is used.
std::optional<Options> parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") return std::nullopt;
        static const std::set<std::string> kValued = {"--journals", "--rows", "--revert-rows", "--rounds", "--folder"};
        if (!kValued.count(flag)) throw std::invalid_argument("unknown option " + flag);
        if (i + 1 >= argc) throw std::invalid_argument(flag + " needs a value");
        const std::string value = argv[++i];
        if (flag == "--journals")
            options.journals = static_cast<int>(std::clamp<std::int64_t>(wholeNumber(flag, value), 2, 1'000'000));
        else if (flag == "--rows") options.rows = std::max<std::int64_t>(1, wholeNumber(flag, value));
        else if (flag == "--revert-rows") options.revertRows = wholeNumber(flag, value);
        else if (flag == "--rounds")
            options.rounds = static_cast<int>(std::clamp<std::int64_t>(wholeNumber(flag, value), 1, 1000));
        else options.folder = value;
    }
    if (options.folder.empty())
        options.folder = fs::temp_directory_path() /
                         ("journal-bench-" + std::to_string(options.journals) + "x" + std::to_string(options.rows));
    return options;
}

struct ProgramRun {
    double seconds = 0;
    long peakKiB = 0;
};

// update-selling-price with these arguments; its time and peak memory.
ProgramRun runProgram(const std::vector<std::string>& arguments, const fs::path& scratch)
{
    std::vector<std::string> argv = {(fs::read_symlink("/proc/self/exe").parent_path() / "update-selling-price").string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const fs::path output = scratch / "program-output.txt";
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid =
        test_support::startTiedProcess(argv, test_support::environmentWithout({"ISC_USER", "ISC_PASSWORD"}), output);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    ProgramRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKiB = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream in(output);
        const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        throw std::runtime_error("update-selling-price " + arguments.at(0) + " failed:\n" + said);
    }
    return run;
}

// The median time and the highest peak of `rounds` runs.
ProgramRun repeated(int rounds, const std::vector<std::string>& arguments, const fs::path& scratch)
{
    std::vector<double> seconds;
    ProgramRun worst;
    for (int i = 0; i < rounds; ++i) {
        const ProgramRun run = runProgram(arguments, scratch);
        seconds.push_back(run.seconds);
        worst.peakKiB = std::max(worst.peakKiB, run.peakKiB);
    }
    std::sort(seconds.begin(), seconds.end());
    worst.seconds = seconds[seconds.size() / 2];
    return worst;
}

std::vector<std::string> applyArguments(const fs::path& store, const fs::path& journals)
{
    return {"apply", "--db", store.string(), "--old", "6", "--new", "7", "--tax-code", "1", "--yes",
            "--journal-dir", journals.string()};
}

// Removes the journals a run added to the kept folder (the synthetic ones
// are named for 1 December), and the lock files the program keeps beside them.
void removeRealJournals(const fs::path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != "made" && name.rfind("pass-20261201-", 0) != 0) fs::remove_all(entry.path());
    }
}

bool report(const char* what, double value, const char* unit, double limit, const char* sense = "at most")
{
    const bool met = value <= limit;
    std::printf("%-58s %10.3f %-3s  target %s %.3f %s  %s\n", what, value, unit, sense, limit, unit,
                met ? "met" : "MISSED");
    return met;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == journal_bench::kVariantFlag) return journal_bench::variantMain(argc, argv);
    try {
        const std::optional<Options> asked = parse(argc, argv);
        if (!asked) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        const Options& options = *asked;
        std::string pattern = (fs::temp_directory_path() / "journal-bench-run-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        const fs::path scratch = pattern;

        std::printf("journals: %d of %lld rows in %s\n", options.journals, static_cast<long long>(options.rows),
                    options.folder.string().c_str());
        std::fflush(stdout);
        journal_bench::writeSyntheticJournals(options.folder, options.journals - 1, options.rows);
        const fs::path smallFolder = options.folder.string() + "-small";
        journal_bench::writeSyntheticJournals(smallFolder, options.journals - 1, 100);
        removeRealJournals(options.folder);

        // One real store among them, its change made by a real pass.
        const fs::path store = scratch / "store";
        journal_bench::makeStore(store, 2 * options.rows, false);
        runProgram(applyArguments(store, options.folder), scratch);

        const std::vector<std::string> history = {"history", "--journal-dir", options.folder.string()};
        const ProgramRun large = repeated(options.rounds, history, scratch);
        const ProgramRun small = repeated(options.rounds, {"history", "--journal-dir", smallFolder.string()}, scratch);
        const double guard = journal_bench::timeGuard(store, options.folder, options.rounds);

        bool met = true;
        std::printf("\n");
        met &= report("history, whole command (median)", large.seconds, "s", kHistorySecondsMax);
        met &= report("repeat guard for one store (median)", guard, "s", kGuardSecondsMax);
        std::printf("%-58s %10.1f MB\n", "history, peak memory, journals of 100 rows", small.peakKiB / 1024.0);
        met &= report(("history, peak memory, journals of " + std::to_string(options.rows) + " rows, x").c_str(),
                      static_cast<double>(large.peakKiB) / static_cast<double>(std::max(1L, small.peakKiB)), "",
                      kHistoryMemoryGrowthMax);

        if (options.revertRows > 0) {
            const fs::path big = scratch / "big";
            journal_bench::makeStore(big, options.revertRows, true);
            const fs::path bigJournals = scratch / "big-journal";
            const ProgramRun apply = runProgram(applyArguments(big, bigJournals), scratch);
            fs::path journal;
            for (const auto& entry : fs::directory_iterator(bigJournals))
                if (entry.path().extension() == ".csv") journal = entry.path();
            const ProgramRun revert = runProgram({"revert", journal.string(), "--yes"}, scratch);
            std::printf("%-58s %10.1f s   (%.0f MB journal)\n",
                        ("apply, " + std::to_string(options.revertRows) + " prices changed").c_str(), apply.seconds,
                        static_cast<double>(fs::file_size(journal)) / 1e6);
            std::printf("%-58s %10.1f s\n", "revert of that journal, checked first", revert.seconds);
            met &= report("revert, peak memory", revert.peakKiB / 1024.0, "MB", kRevertPeakMegabytesMax);
        }
        std::printf("%-58s %10.1f MB (a bound on what a child's figure holds of it)\n", "the benchmark's own peak",
                    update_bench::ownPeakResidentKiB() / 1024.0);

        removeRealJournals(options.folder);
        fs::remove_all(scratch);
        return met ? 0 : 2;
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "journal_bench: %s\n%s", e.what(), kUsage);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "journal_bench: %s\n", e.what());
        return 1;
    }
}
