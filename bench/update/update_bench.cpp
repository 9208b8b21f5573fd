// One run, one machine: builds a back office of 151,000 items, then makes the
// same rate change several ways, each on a fresh copy of the file in a child
// process, and prints rows per second, the ratios and their targets.
//
// On the file itself (the embedded engine): the engine's own limit, the
// product's pass, the window around it and a naive per-row pass. Through a
// private server of the benchmark's own, with a till attached for the whole
// run: the product's pass, the command-line program, the pass while a till
// sells, and the pass over links with a 5 ms and a 50 ms round trip.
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
// Exit status: 0 all targets met (or, with --rows-percent below 100, not
// judged), 1 a run failed or the prices differ, 2 a target missed.
#include "ChildProcess.h"
#include "Dataset.h"
#include "ForcedWrites.h"
#include "PriceComparison.h"
#include "ServedFiles.h"
#include "SoldItems.h"
#include "Targets.h"
#include "support/XvfbDisplay.h"

#include "support/TempDatabase.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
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
constexpr double kServerOverEngineMax = 2.0;
constexpr double kCommandLineOverEngineMax = 2.0;
constexpr double kLinkSecondsMax = 30.0;
// A store on a VPN, 151,000 rows at a 50 ms round trip: the whole store, and
// how long its changed rows are held (from the start of writing to the commit).
constexpr double kFarLinkSecondsMax = 15.0;
constexpr double kFarLinkHeldSecondsMax = 3.0;
constexpr double kPeakMegabytesMax = 100.0;
// A pass that finds every row it changes changed since its read (each read
// again and repriced) against the same pass undisturbed.
constexpr double kMassChangeOverUndisturbedMax = 2.0;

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

bool reportComparison(const std::string& what, const PriceComparison& c)
{
    if (c.differences == 0) {
        std::printf("  %-22s identical, %lld rows\n", what.c_str(), static_cast<long long>(c.rowsCompared));
        return true;
    }
    std::printf("  %-22s %lld of %lld rows DIFFER, first: %s\n", what.c_str(), static_cast<long long>(c.differences),
                static_cast<long long>(c.rowsCompared), c.firstDifference.c_str());
    return false;
}

// Each fast variant runs this often (unless told otherwise), in turns, and
// counts with its median: one run on two shared cores can be off by a tenth
// either way.
constexpr int kRounds = 3;

// How a variant's child reaches its copy of the file.
enum class Reach { File, Server, NearLink, FarLink };

struct Variant {
    const char* id;
    const char* label;
    int rounds;  // the slow ones run once
    Reach reach;
    std::vector<ChildOutcome> runs;

    bool ran() const { return !runs.empty(); }
    std::vector<double> sorted(double RunResult::*field) const
    {
        std::vector<double> values;
        for (const ChildOutcome& run : runs) values.push_back(run.result.*field);
        std::sort(values.begin(), values.end());
        return values;
    }
    double medianSeconds() const { return sorted(&RunResult::seconds)[runs.size() / 2]; }
    double medianHoldSeconds() const { return sorted(&RunResult::holdSeconds)[runs.size() / 2]; }
    double peakMegabytes() const
    {
        long peak = 0;
        for (const ChildOutcome& run : runs) peak = std::max(peak, run.peakResidentKiB);
        return double(peak) * 1024.0 / 1e6;
    }
};

struct Options {
    bool forcedWrites = true;
    enum class WindowDisplay { Xvfb, Offscreen } windowDisplay = WindowDisplay::Offscreen;
    int rounds = kRounds;
    std::set<std::string> skipped;
};

// What every run of a variant needs.
struct RunContext {
    fs::path original;
    fs::path runFolder;
    std::int64_t expectedRows;
    const ServedFiles* served;  // null when no variant goes through a server
};

// Runs the variant once more on a fresh copy; false (after saying why) when it failed.
bool runOnce(Variant& v, const RunContext& context, std::vector<std::string> environment)
{
    const fs::path copy = freshCopy(context.original, context.runFolder, v.id);
    std::string target = copy.string();
    std::unique_ptr<IdleTill> till;
    if (v.reach != Reach::File) {
        target = context.served->connectionString(copy, v.reach == Reach::NearLink  ? Link::Near
                                                        : v.reach == Reach::FarLink ? Link::Far
                                                                                    : Link::None);
        const std::vector<std::string> login = context.served->loginEnvironment();
        environment.insert(environment.end(), login.begin(), login.end());
        till = context.served->attachTill(copy);
    }
    const ChildOutcome& run = v.runs.emplace_back(runInChild(v.id, target, environment));
    till.reset();  // the server lets the file go, for the comparison
    if (!run.ok) {
        std::printf("%s FAILED (%s)\n", v.label, run.failure.c_str());
        return false;
    }
    if (run.result.rowsWalked >= 0 && run.result.rowsWalked != context.expectedRows) {
        std::printf("%s walked %lld rows, expected %lld\n", v.label, static_cast<long long>(run.result.rowsWalked),
                    static_cast<long long>(context.expectedRows));
        return false;
    }
    return true;
}

void printVariant(const Variant& v, double engineSeconds, std::int64_t rows)
{
    const std::vector<double> seconds = v.sorted(&RunResult::seconds);
    const double median = v.medianSeconds();
    char spread[64] = "";
    if (seconds.size() > 1) std::snprintf(spread, sizeof spread, "%.3f-%.3f", seconds.front(), seconds.back());
    char held[32] = "-";
    if (v.medianHoldSeconds() > 0) std::snprintf(held, sizeof held, "%.3f", v.medianHoldSeconds());
    std::printf("%-22s %7lld %4zu %9.3f %13s %7.2f %9.0f %8.1f %8s\n", v.label, static_cast<long long>(rows),
                seconds.size(), median, spread, median / engineSeconds, double(rows) / median, v.peakMegabytes(),
                held);
}

void printTillSales(const Variant& busy)
{
    std::printf("\ntills selling during the pass (%zu tills, %zu sales between them, spread over a quiet pass's "
                "time):\n",
                kTills, kTillSales);
    std::printf("  %-8s %9s %10s %14s %8s %16s\n", "run", "pass s", "sales made", "during pass", "waited",
                "longest sale s");
    for (std::size_t i = 0; i < busy.runs.size(); ++i) {
        const RunResult& r = busy.runs[i].result;
        std::printf("  %-8zu %9.3f %10lld %14lld %8lld %16.3f\n", i + 1, r.seconds,
                    static_cast<long long>(r.sales.made), static_cast<long long>(r.sales.duringPass),
                    static_cast<long long>(r.sales.waited), r.sales.longestSeconds);
    }
}

// Sets the platform the window children inherit; the display, when there is
// one, lives as long as the returned object.
std::unique_ptr<test_support::XvfbDisplay> prepareWindowDisplay(Options::WindowDisplay choice)
{
    if (choice == Options::WindowDisplay::Offscreen) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::printf("window: offscreen\n");
        return nullptr;
    }
    auto display = std::make_unique<test_support::XvfbDisplay>();
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("DISPLAY", display->name().c_str(), 1);
    std::printf("window: Xvfb %s, 1280x1024x24\n", display->name().c_str());
    return display;
}

std::vector<Variant> chosenVariants(const Options& options)
{
    const int rounds = options.rounds;
    std::vector<Variant> all = {
        {"engine", "engine limit (E)", rounds, Reach::File, {}},
        {"product", "product", rounds, Reach::File, {}},
        {"window", "window", rounds, Reach::File, {}},
        {"server", "server, till attached", rounds, Reach::Server, {}},
        {"cli", "command line, server", rounds, Reach::Server, {}},
        {"busy", "server, till selling", rounds, Reach::Server, {}},
        {"naive", "naive", 1, Reach::File, {}},
        {"link", "server, 5 ms link", 1, Reach::NearLink, {}},
        {"link50", "server, 50 ms link", 1, Reach::FarLink, {}},
        {"mass", "server, mass change", rounds, Reach::Server, {}},
        {"masslink", "5 ms link, mass change", 1, Reach::NearLink, {}},
    };
    std::erase_if(all, [&](const Variant& v) { return options.skipped.count(v.id) > 0; });
    return all;
}

Variant* find(std::vector<Variant>& variants, const std::string& id)
{
    for (Variant& v : variants)
        if (v.id == id) return &v;
    return nullptr;
}

// Its prices are the mass change's, repriced: not the engine's.
bool massChange(const Variant& v) { return v.id == std::string("mass") || v.id == std::string("masslink"); }

std::optional<double> medianOf(std::vector<Variant>& variants, const std::string& id)
{
    const Variant* v = find(variants, id);
    if (!v || !v->ran()) return std::nullopt;
    return v->medianSeconds();
}

std::optional<double> ratio(std::optional<double> a, std::optional<double> b)
{
    if (!a || !b) return std::nullopt;
    return *a / *b;
}

// What the selling tills sell, and the quiet server pass's time so far, over
// which they spread their sales.
std::vector<std::string> busyEnvironment(std::vector<Variant>& variants, const fs::path& soldItems)
{
    const std::optional<double> quiet = medianOf(variants, "server");
    return {std::string(kSalesSpreadVariable) + "=" + std::to_string(quiet.value_or(1.5)),
            std::string(kSoldItemsVariable) + "=" + soldItems.string()};
}

Targets targetsOf(std::vector<Variant>& variants)
{
    const auto engine = medianOf(variants, "engine");
    const auto product = medianOf(variants, "product");
    const auto window = medianOf(variants, "window");
    Targets targets;
    targets.atMost("product / E", ratio(product, engine), kProductOverEngineMax);
    targets.atMost("window / product", ratio(window, product), kWindowOverProductMax);
    targets.atMost("window (file, Xvfb) / E", ratio(window, engine), kWindowOverEngineMax);
    targets.atLeast("naive / product", ratio(medianOf(variants, "naive"), product), kNaiveOverProductMin);
    targets.atMost("server, till attached / E", ratio(medianOf(variants, "server"), engine), kServerOverEngineMax);
    targets.atMost("command line, server / E", ratio(medianOf(variants, "cli"), engine), kCommandLineOverEngineMax);
    targets.atMost("5 ms link, seconds", medianOf(variants, "link"), kLinkSecondsMax, 1);
    targets.atMost("50 ms link, seconds", medianOf(variants, "link50"), kFarLinkSecondsMax, 1);
    targets.atMost("mass change / undisturbed, server", ratio(medianOf(variants, "mass"), medianOf(variants, "server")),
                   kMassChangeOverUndisturbedMax, 2);
    targets.atMost("mass change / undisturbed, 5 ms link",
                   ratio(medianOf(variants, "masslink"), medianOf(variants, "link")), kMassChangeOverUndisturbedMax, 2);
    const Variant* far = find(variants, "link50");
    targets.atMost("50 ms link, held s", far && far->ran() ? std::optional<double>(far->medianHoldSeconds()) : std::nullopt,
                   kFarLinkHeldSecondsMax, 2);
    for (const Variant& v : variants)
        targets.atMost(std::string("peak MB, ") + v.label, v.peakMegabytes(), kPeakMegabytesMax, 1);
    return targets;
}

int runBenchmark(const Options& options)
{
    std::printf("update pass benchmark, %s\nmachine: %s\n", now().c_str(), machine().c_str());
    std::vector<Variant> variants = chosenVariants(options);
    const std::unique_ptr<test_support::XvfbDisplay> display =
        find(variants, "window") ? prepareWindowDisplay(options.windowDisplay) : nullptr;
    const bool anyServed = std::any_of(variants.begin(), variants.end(), [](const Variant& v) {
        return v.reach != Reach::File;
    });
    std::unique_ptr<ServedFiles> served;
    if (anyServed) {
        served = std::make_unique<ServedFiles>();
        std::printf("server: a private Firebird server on 127.0.0.1; links: %lld ms and %lld ms round trip through "
                    "a delaying relay\n",
                    static_cast<long long>(ServedFiles::kNearRoundTrip.count()),
                    static_cast<long long>(ServedFiles::kFarRoundTrip.count()));
    }
    std::fflush(stdout);

    const Dataset data = makeDataset();
    const std::int64_t expectedRows = rowsSelected(data);
    std::size_t planned = 0;
    for (const auto& updates : planUpdates(data)) planned += updates.size();

    test_support::TempDatabase database;
    load(data, database);
    database.disconnectAdmin();  // the children need the file to themselves
    setForcedWrites(database.path(), options.forcedWrites);
    std::printf("data: %zu departments, %zu PLUs, %zu scanned PLUs; %lld rows selected, %zu to update "
                "(rate %s%% -> %s%%, tax code %s); forced writes %s\n\n",
                data.tables[0].size(), data.tables[1].size(), data.tables[2].size(),
                static_cast<long long>(expectedRows), planned, kOldRate, kNewRate, kTaxCode,
                options.forcedWrites ? "on" : "off");

    const RunContext context{database.path(), makeRunFolder(), expectedRows, served.get()};
    const fs::path soldItems = context.runFolder / "sold-items.txt";
    writeSoldItems(soldItems, itemsAheadOfThePass(data, kTillSales));
    bool allRan = true;
    // In turns, so a slow spell of the machine hits every variant alike.
    for (int round = 0; round < options.rounds && allRan; ++round)
        for (Variant& v : variants)
            if (round < v.rounds && allRan)
                allRan = runOnce(v, context, v.id == std::string("busy") ? busyEnvironment(variants, soldItems)
                                                                         : std::vector<std::string>{});

    if (allRan) {
        std::printf("%-22s %7s %4s %9s %13s %7s %9s %8s %8s\n", "variant", "rows", "runs", "median s", "spread s",
                    "x E", "rows/s", "peak MB", "held s");
        const double engineSeconds = variants.front().medianSeconds();
        for (const Variant& v : variants) printVariant(v, engineSeconds, expectedRows);
        std::printf("(held s: from the start of the pass's writing to its commit, the longest a till may wait "
                    "for a changed row; peak MB: the variant's own process)\n");
        for (const char* id : {"link", "link50", "masslink"})
            if (const Variant* link = find(variants, id))
                std::printf("(%s: %d run, slow by design)\n", link->label, link->rounds);
        if (const Variant* busy = find(variants, "busy")) printTillSales(*busy);
    }

    // The last copy of each variant is still there to compare.
    std::printf("\nprices, every row of the three tables, M_Price bit for bit:\n");
    auto fileOf = [&](const std::string& id) {
        return context.runFolder / id / test_support::TempDatabase::kFileName;
    };
    bool pricesAgree = allRan;
    if (allRan) {
        for (const Variant& v : variants)
            if (v.id != std::string("engine") && !massChange(v))
                pricesAgree &= reportComparison(std::string(v.id) + " = engine", comparePrices(fileOf(v.id), fileOf("engine")));
        const PriceComparison changed = comparePrices(database.path(), fileOf("engine"));
        std::printf("  %-22s %lld rows\n", "changed by the pass", static_cast<long long>(changed.differences));
        pricesAgree &= changed.differences > 0;
    }
    fs::remove_all(context.runFolder);
    if (!allRan) return 1;

    std::printf("\n");
    const Targets targets = targetsOf(variants);
    // A smaller set only tries the benchmark: its times say nothing of the whole set's.
    const bool fullSize = rowsPercent() == 100;
    targets.print(fullSize);
    if (!fullSize)
        std::printf("(not judged: %zu%% of the PLUs and scanned PLUs; the targets are judged only at full size, "
                    "without --rows-percent)\n",
                    rowsPercent());

    if (!pricesAgree) {
        std::printf("\nFAILED: the runs left different prices\n");
        return 1;
    }
    return !fullSize || targets.allMet() ? 0 : 2;
}

// The command line's apply on the whole store and on one ten times its size:
// what the program's own process needs must not grow with the store, and its
// time no faster than the store.
constexpr std::size_t kGrownPercent = 1000;
constexpr double kGrownPeakMegabytesMax = 64.0;
constexpr double kGrownPeakRatioMax = 1.2;
constexpr double kGrownSecondsRatioMax = 10.5;

int runStoreGrowth(const Options& options)
{
    std::printf("store growth benchmark, %s\nmachine: %s\n", now().c_str(), machine().c_str());
    ServedFiles served;
    const fs::path runFolder = makeRunFolder();
    std::vector<Variant> sizes;
    for (const std::size_t percent : {std::size_t{100}, kGrownPercent}) {
        setenv(kRowsPercentVariable, std::to_string(percent).c_str(), 1);
        const Dataset data = makeDataset();
        test_support::TempDatabase database;
        load(data, database);
        database.disconnectAdmin();
        setForcedWrites(database.path(), options.forcedWrites);
        const std::int64_t rows = rowsSelected(data);
        std::printf("store of %zu rows (%lld selected): ", data.tables[0].size() + data.tables[1].size() +
                    data.tables[2].size(), static_cast<long long>(rows));
        std::fflush(stdout);
        Variant& v = sizes.emplace_back(Variant{"cli", percent == 100 ? "apply, whole store" : "apply, 10 x store",
                                                options.rounds, Reach::Server, {}});
        const RunContext context{database.path(), runFolder, rows, &served};
        for (int round = 0; round < v.rounds; ++round)
            if (!runOnce(v, context, {})) {
                fs::remove_all(runFolder);
                return 1;
            }
        std::printf("median %.3f s, peak %.1f MB\n", v.medianSeconds(), v.peakMegabytes());
    }
    unsetenv(kRowsPercentVariable);
    fs::remove_all(runFolder);
    Targets targets;
    targets.atMost("peak MB, apply, 10 x store", sizes[1].peakMegabytes(), kGrownPeakMegabytesMax, 1);
    targets.atMost("peak, 10 x store / whole store", sizes[1].peakMegabytes() / sizes[0].peakMegabytes(),
                   kGrownPeakRatioMax, 2);
    targets.atMost("time, 10 x store / whole store", sizes[1].medianSeconds() / sizes[0].medianSeconds(),
                   kGrownSecondsRatioMax, 2);
    std::printf("\n");
    targets.print();
    return targets.allMet() ? 0 : 2;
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

const std::set<std::string> kSkippable = {"product", "window", "server", "cli",     "busy",
                                           "naive",   "link",   "link50", "mass", "masslink"};

bool parseSkipped(const std::string& list, std::set<std::string>& skipped)
{
    std::istringstream items(list);
    for (std::string item; std::getline(items, item, ',');) {
        if (!kSkippable.count(item)) return false;
        skipped.insert(item);
    }
    return true;
}

// On stdout with status 0 when asked for (--help), else on stderr with 1.
int usage(bool asked = false)
{
    std::fprintf(asked ? stdout : stderr,
                 "usage: update_bench [--forced-writes on|off] [--window-display xvfb|offscreen]\n"
                 "                    [--rounds N] [--skip LIST] [--rows-percent N]\n"
                 "           the whole run\n"
                 "       update_bench [--forced-writes on|off] [--rounds N] --store-growth\n"
                 "           apply on 151,000 and 1,510,000 rows: peak memory and time\n"
                 "       update_bench [--forced-writes on|off] --make-database FOLDER\n"
                 "           only the database, for profiling\n"
                 "       update_bench %s VARIANT TARGET\n"
                 "           one variant (changes TARGET)\n"
                 "forced writes: on (the default) as a back-office file has them; off as the test\n"
                 "  fixture makes them\n"
                 "window display: xvfb (the default when Xvfb is installed) draws the window on a\n"
                 "  virtual X server of its own; offscreen uses Qt's offscreen platform\n"
                 "rounds: runs of each fast variant, 3 unless told (naive and the links run once)\n"
                 "rows percent: make only this share of the PLUs and scanned PLUs, to try the\n"
                 "  benchmark quickly; the targets are then shown but not judged (they hold for\n"
                 "  the whole set only)\n"
                 "skip: variants left out, comma-separated: product, window, server, cli, busy,\n"
                 "  naive, link, link50, mass, masslink\n"
                 "VARIANT: engine, product, window, naive (TARGET a file); server, link, link50,\n"
                 "  busy, cli, mass, masslink (TARGET a connection string, the login in ISC_USER\n"
                 "  and ISC_PASSWORD)\n",
                 kChildFlag);
    return asked ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == kChildFlag) return childMain(argv[2], argv[3]);
    Options options;
    if (test_support::XvfbDisplay::available()) options.windowDisplay = Options::WindowDisplay::Xvfb;
    const char* databaseFolder = nullptr;
    bool storeGrowth = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const std::string value = i + 1 < argc ? argv[i + 1] : "";
        if (option == "--help" || option == "-h") return usage(true);
        if (option == "--forced-writes" && (value == "on" || value == "off")) {
            options.forcedWrites = value == "on";
            ++i;
        } else if (option == "--window-display" && (value == "xvfb" || value == "offscreen")) {
            options.windowDisplay =
                value == "xvfb" ? Options::WindowDisplay::Xvfb : Options::WindowDisplay::Offscreen;
            ++i;
        } else if (option == "--rounds" && std::atoi(value.c_str()) > 0) {
            options.rounds = std::atoi(value.c_str());
            ++i;
        } else if (option == "--skip" && parseSkipped(value, options.skipped)) {
            ++i;
        } else if (option == "--rows-percent" && std::atoi(value.c_str()) > 0 && std::atoi(value.c_str()) <= 100) {
            setenv(kRowsPercentVariable, value.c_str(), 1);  // the children make the same data
            ++i;
        } else if (option == "--store-growth") {
            storeGrowth = true;
        } else if (option == "--make-database" && !value.empty()) {
            databaseFolder = argv[++i];
        } else {
            return usage();
        }
    }
    try {
        if (storeGrowth) return runStoreGrowth(options);
        return databaseFolder ? makeDatabase(databaseFolder, options.forcedWrites) : runBenchmark(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "update_bench: %s\n", e.what());
        return 1;
    }
}
