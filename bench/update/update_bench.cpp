// One run, one machine: builds a back office of 151,000 items, then makes the
// same rate change four ways, each on a fresh copy of the file in a child
// process, and prints rows per second, the ratios and their targets.
//
// The window is drawn on an Xvfb server of the benchmark's own when Xvfb is
// installed (an X connection costs what an operator's desktop costs), else
// offscreen; --window-display chooses.
//
// The file has forced writes on unless told otherwise: that is how the engine
// creates a database and how a back office runs it, and a commit per row costs
// a disk wait there. With them off (as the test fixture leaves its files) a
// commit costs only a copy into the page cache.
//
// Exit status: 0 all targets met, 1 a run failed or the prices differ,
// 2 a target missed.
#include "ChildProcess.h"
#include "Dataset.h"
#include "ForcedWrites.h"
#include "PriceComparison.h"
#include "VirtualDisplay.h"

#include "support/TempDatabase.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace update_bench;
namespace fs = std::filesystem;

constexpr double kProductOverEngineMax = 1.25;
constexpr double kWindowOverProductMax = 1.5;
constexpr double kWindowOverEngineMax = 1.3;
constexpr double kNaiveOverProductMin = 15.0;
constexpr double kPeakBytesMax = 100e6;

std::string firstLineWith(const char* file, const std::string& key)
{
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return line.substr(line.find(':') + 1);
    return "?";
}

std::string machine()
{
    const std::string cpu = firstLineWith("/proc/cpuinfo", "model name");
    const double memoryGiB = std::atof(firstLineWith("/proc/meminfo", "MemTotal").c_str()) / (1024.0 * 1024.0);
    char text[256];
    std::snprintf(text, sizeof text, "%u cores, %.0f GiB,%s", std::thread::hardware_concurrency(), memoryGiB,
                  cpu.c_str());
    return text;
}

std::string now()
{
    const std::time_t t = std::time(nullptr);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %Z", std::localtime(&t));
    return text;
}

fs::path makeRunFolder()
{
    std::string pattern = (fs::temp_directory_path() / "update-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// A fresh copy of the database for one variant, nothing else in its folder.
fs::path freshCopy(const fs::path& original, const fs::path& runFolder, const std::string& variant)
{
    const fs::path folder = runFolder / variant;
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path copy = folder / original.filename();
    fs::copy_file(original, copy);
    // On disk before the clock starts, so no variant pays for writing out the copy.
    const int fd = open(copy.c_str(), O_RDONLY);
    if (fd < 0 || fsync(fd) != 0) throw std::runtime_error("cannot sync " + copy.string());
    close(fd);
    return copy;
}

const char* verdict(bool met) { return met ? "PASS" : "MISS"; }

bool reportComparison(const char* what, const PriceComparison& c)
{
    if (c.differences == 0) {
        std::printf("  %-22s identical, %lld rows\n", what, static_cast<long long>(c.rowsCompared));
        return true;
    }
    std::printf("  %-22s %lld of %lld rows DIFFER, first: %s\n", what, static_cast<long long>(c.differences),
                static_cast<long long>(c.rowsCompared), c.firstDifference.c_str());
    return false;
}

// Each fast variant runs this often (unless told otherwise), in turns, and
// counts with its median: one run on two shared cores can be off by a tenth
// either way.
constexpr int kRounds = 3;

struct Variant {
    const char* id;
    const char* label;
    int rounds;
    std::vector<ChildOutcome> runs;

    std::vector<double> sortedSeconds() const
    {
        std::vector<double> seconds;
        for (const ChildOutcome& run : runs) seconds.push_back(run.result.seconds);
        std::sort(seconds.begin(), seconds.end());
        return seconds;
    }
    double medianSeconds() const { return sortedSeconds()[runs.size() / 2]; }
    long peakResidentKiB() const
    {
        long peak = 0;
        for (const ChildOutcome& run : runs) peak = std::max(peak, run.peakResidentKiB);
        return peak;
    }
};

// Runs the variant once more on a fresh copy; false (after saying why) when it failed.
bool runOnce(Variant& v, const fs::path& original, const fs::path& runFolder, std::int64_t expectedRows)
{
    const ChildOutcome& run = v.runs.emplace_back(runInChild(v.id, freshCopy(original, runFolder, v.id)));
    if (!run.ok) {
        std::printf("%s FAILED (%s)\n", v.label, run.failure.c_str());
        return false;
    }
    if (run.result.rowsWalked != expectedRows) {
        std::printf("%s walked %lld rows, expected %lld\n", v.label, static_cast<long long>(run.result.rowsWalked),
                    static_cast<long long>(expectedRows));
        return false;
    }
    return true;
}

void printVariant(const Variant& v)
{
    const std::vector<double> seconds = v.sortedSeconds();
    const double median = v.medianSeconds();
    char spread[64] = "";
    if (seconds.size() > 1) std::snprintf(spread, sizeof spread, "%.3f-%.3f", seconds.front(), seconds.back());
    std::printf("%-14s %9lld %4zu %9.3f %13s %10.0f %9.1f\n", v.label,
                static_cast<long long>(v.runs.front().result.rowsWalked), seconds.size(), median, spread,
                double(v.runs.front().result.rowsWalked) / median, double(v.peakResidentKiB()) * 1024.0 / 1e6);
}

enum class WindowDisplay { Xvfb, Offscreen };

struct Options {
    bool forcedWrites = true;
    WindowDisplay windowDisplay = WindowDisplay::Offscreen;
    int rounds = kRounds;
};

// Sets the platform the window children inherit; the display, when there is
// one, lives as long as the returned object.
std::unique_ptr<VirtualDisplay> prepareWindowDisplay(WindowDisplay choice)
{
    if (choice == WindowDisplay::Offscreen) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::printf("window: offscreen\n");
        return nullptr;
    }
    auto display = std::make_unique<VirtualDisplay>();
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("DISPLAY", display->name().c_str(), 1);
    std::printf("window: Xvfb %s, 1280x1024x24\n", display->name().c_str());
    return display;
}

int runBenchmark(const Options& options)
{
    const bool forcedWrites = options.forcedWrites;
    std::printf("update pass benchmark, %s\nmachine: %s\n", now().c_str(), machine().c_str());
    const std::unique_ptr<VirtualDisplay> display = prepareWindowDisplay(options.windowDisplay);
    std::fflush(stdout);

    const Dataset data = makeDataset();
    const std::int64_t expectedRows = rowsSelected(data);
    std::size_t planned = 0;
    for (const auto& updates : planUpdates(data)) planned += updates.size();

    test_support::TempDatabase database;
    load(data, database);
    database.disconnectAdmin();  // the children need the file to themselves
    setForcedWrites(database.path(), forcedWrites);
    std::printf("data: %zu departments, %zu PLUs, %zu scanned PLUs; %lld rows selected, %zu to update "
                "(rate %s%% -> %s%%, tax code %s); forced writes %s\n\n",
                data.tables[0].size(), data.tables[1].size(), data.tables[2].size(),
                static_cast<long long>(expectedRows), planned, kOldRate, kNewRate, kTaxCode,
                forcedWrites ? "on" : "off");

    const fs::path runFolder = makeRunFolder();
    const int rounds = options.rounds;
    Variant engine{"engine", "engine limit", rounds, {}}, product{"product", "product", rounds, {}},
        window{"window", "window", rounds, {}}, naive{"naive", "naive", 1, {}};
    Variant* variants[] = {&engine, &product, &window, &naive};
    bool allRan = true;
    // In turns, so a slow spell of the machine hits every variant alike.
    for (int round = 0; round < rounds && allRan; ++round)
        for (Variant* v : variants)
            if (round < v->rounds) allRan = allRan && runOnce(*v, database.path(), runFolder, expectedRows);

    if (allRan) {
        std::printf("%-14s %9s %4s %9s %13s %10s %9s\n", "variant", "rows", "runs", "median s", "spread s",
                    "rows/s", "peak MB");
        for (const Variant* v : variants) printVariant(*v);
    }

    // The last copy of each variant is still there to compare.
    std::printf("\nprices, every row of the three tables, M_Price bit for bit:\n");
    auto fileOf = [&](const char* id) { return runFolder / id / test_support::TempDatabase::kFileName; };
    bool pricesAgree = allRan;
    if (allRan) {
        pricesAgree &= reportComparison("product = naive", comparePrices(fileOf("product"), fileOf("naive")));
        pricesAgree &= reportComparison("window = product", comparePrices(fileOf("window"), fileOf("product")));
        pricesAgree &= reportComparison("engine = product", comparePrices(fileOf("engine"), fileOf("product")));
        const PriceComparison changed = comparePrices(database.path(), fileOf("product"));
        std::printf("  %-22s %lld rows\n", "changed by the pass", static_cast<long long>(changed.differences));
        pricesAgree &= changed.differences > 0;
    }
    fs::remove_all(runFolder);
    if (!allRan) return 1;

    const double engineSeconds = engine.medianSeconds();
    const double productSeconds = product.medianSeconds();
    const double windowSeconds = window.medianSeconds();
    const double naiveSeconds = naive.medianSeconds();
    const double peakBytes = double(product.peakResidentKiB()) * 1024.0;
    const bool targets[] = {productSeconds / engineSeconds <= kProductOverEngineMax,
                            windowSeconds / productSeconds <= kWindowOverProductMax,
                            windowSeconds / engineSeconds <= kWindowOverEngineMax,
                            naiveSeconds / productSeconds >= kNaiveOverProductMin, peakBytes <= kPeakBytesMax};

    std::printf("\n%-26s %9s %11s %7s\n", "target (medians)", "measured", "limit", "result");
    std::printf("%-26s %9.3f %11s %7s\n", "product / engine limit", productSeconds / engineSeconds, "<= 1.25",
                verdict(targets[0]));
    std::printf("%-26s %9.3f %11s %7s\n", "window / product", windowSeconds / productSeconds, "<= 1.5",
                verdict(targets[1]));
    std::printf("%-26s %9.3f %11s %7s\n", "window / engine limit", windowSeconds / engineSeconds, "<= 1.3",
                verdict(targets[2]));
    std::printf("%-26s %9.1f %11s %7s\n", "naive / product", naiveSeconds / productSeconds, ">= 15",
                verdict(targets[3]));
    std::printf("%-26s %9.1f %11s %7s\n", "product peak memory (MB)", peakBytes / 1e6, "<= 100",
                verdict(targets[4]));

    if (!pricesAgree) {
        std::printf("\nFAILED: the runs left different prices\n");
        return 1;
    }
    for (bool met : targets)
        if (!met) return 2;
    return 0;
}

// For profiling one variant by hand: the same database, kept in `folder`.
int makeDatabase(const fs::path& folder, bool forcedWrites)
{
    test_support::TempDatabase database;
    load(makeDataset(), database);
    database.disconnectAdmin();
    setForcedWrites(database.path(), forcedWrites);
    fs::create_directories(folder);
    const fs::path file = folder / test_support::TempDatabase::kFileName;
    fs::copy_file(database.path(), file, fs::copy_options::overwrite_existing);
    std::printf("%s\n", file.c_str());
    return 0;
}

int usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s [--forced-writes on|off] [--window-display xvfb|offscreen] [--rounds N]   the whole run\n"
                 "       %s [--forced-writes on|off] --make-database FOLDER   only the database, for profiling\n"
                 "       %s %s engine|product|window|naive FILE             one variant on FILE (changes it)\n"
                 "forced writes: on (the default) as a back-office file has them; off as the test fixture makes them\n"
                 "window display: xvfb (the default when Xvfb is installed) draws the window on a virtual X server\n"
                 "of its own; offscreen uses Qt's offscreen platform\n"
                 "rounds: runs of each fast variant, 3 unless told (the naive one runs once)\n",
                 program, program, program, kChildFlag);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == kChildFlag) return childMain(argv[2], argv[3]);
    Options options;
    if (VirtualDisplay::available()) options.windowDisplay = WindowDisplay::Xvfb;
    const char* databaseFolder = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const std::string value = i + 1 < argc ? argv[i + 1] : "";
        if (option == "--forced-writes" && (value == "on" || value == "off")) {
            options.forcedWrites = value == "on";
            ++i;
        } else if (option == "--window-display" && (value == "xvfb" || value == "offscreen")) {
            options.windowDisplay = value == "xvfb" ? WindowDisplay::Xvfb : WindowDisplay::Offscreen;
            ++i;
        } else if (option == "--rounds" && std::atoi(value.c_str()) > 0) {
            options.rounds = std::atoi(value.c_str());
            ++i;
        } else if (option == "--make-database" && !value.empty()) {
            databaseFolder = argv[++i];
        } else {
            return usage(argv[0]);
        }
    }
    try {
        return databaseFolder ? makeDatabase(databaseFolder, options.forcedWrites) : runBenchmark(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "update_bench: %s\n", e.what());
        return 1;
    }
}
