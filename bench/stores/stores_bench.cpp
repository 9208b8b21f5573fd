// Head office changing a chain: many stores, each a back office of its own
// on the far side of a slow link, applied by the command-line program with
// --jobs, against one such store alone.
//
// Every store is a copy of one database served by one of --servers private
// Firebird servers on 127.0.0.1 (stores dealt round-robin, each server with
// passwords of its own, given by a password file per server as a chain
// does), reached through a relay per server that delays every chunk by half
// the round trip each way (this kernel has no netem). Each store has a till
// attached (an idle attachment straight to its server, with an open snapshot
// transaction), as a store's database has on the night: the server then
// holds the database open, as it does at a store, instead of opening it for
// the program and closing it after; --no-tills leaves them out. The servers start
// before anything is timed. The program runs as a whole process each time,
// connecting and journals included; its peak resident memory is read from
// /proc while it runs, and the CPU time of the program, the servers and the
// relays is counted, with how busy the cores were (at a head office each
// store's server is a machine of its own; here they all share these cores).
//
// Targets: the whole chain takes at most 4 times one store, and the
// program's memory does not grow with the number of stores (the chain's peak
// at most 1.25 times the peak of as many stores as jobs).
//
// Exit status: 0 targets met, 1 a run failed, 2 a target missed.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "IdleTill.h"
#include "journal/Csv.h"
#include "support/DelayProxy.h"
#include "support/FirebirdServer.h"
#include "support/TempDatabase.h"
#include "support/TiedProcess.h"

namespace {

namespace fs = std::filesystem;
using test_support::FirebirdServer;

constexpr double kChainOverOneMax = 4.0;
constexpr double kMemoryGrowthMax = 1.25;

struct Options {
    int stores = 50;
    int rows = 4000;
    int roundTripMs = 50;
    int jobs = 16;
    int servers = 16;  // see the README for why not one per store
    bool tills = true;
};

struct Run {
    std::string label;
    int stores = 0;
    double seconds = 0;
    long peakKiB = 0;
    double medianStoreSeconds = 0;  // a store's own time in the run, from the report
    long long changedEach = 0;
    // CPU seconds spent in the run by the program, the server and the relay
    // (the relay's threads live in this process, which also watches the program).
    double programCpu = 0;
    double serverCpu = 0;  // all servers together
    double relayCpu = 0;
    double machineBusy = 0;  // CPU seconds every process on the machine used meanwhile
};

// A back office of `rows` items: 40 departments, three fifths of the rest
// PLUs, the others scanned PLUs; about half of every table under tax code 1,
// a third of the scanned PLUs taking their department's code.
void fill(test_support::TempDatabase& db, int rows)
{
    const int plus = (rows - 40) * 3 / 5;
    const int scanned = rows - 40 - plus;
    db.executeScript(R"(
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE i INTEGER = 1;
BEGIN
  WHILE (i <= 40) DO BEGIN
    INSERT INTO MAS_DEPARTMENT (M_MENUCODE, M_CODE, M_NAME, M_Price, M_PROGRAM)
    VALUES ('01', CAST(:i AS VARCHAR(10)), 'DEPARTMENT ' || :i, 1 + :i / 4.0,
            '1000100' || CAST(MOD(:i, 2) + 1 AS CHAR(1)) || '0000' || CAST(MOD(:i, 2) + 1 AS CHAR(1)) || '000');
    i = i + 1;
  END
END^
EXECUTE BLOCK AS
  DECLARE i INTEGER = 1;
BEGIN
  WHILE (i <= )" + std::to_string(plus) + R"() DO BEGIN
    INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_NAME, M_Price, M_PROGRAM)
    VALUES ('01', CAST(100000 + :i AS VARCHAR(20)), 'ITEM ' || :i, CAST(99 + MOD(:i * 739, 4900) AS DOUBLE PRECISION) / 100,
            '0100010' || CAST(MOD(:i, 2) + 1 AS CHAR(1)) || '0000' || CAST(MOD(:i, 2) + 1 AS CHAR(1)) || '000');
    i = i + 1;
  END
END^
EXECUTE BLOCK AS
  DECLARE i INTEGER = 1;
BEGIN
  WHILE (i <= )" + std::to_string(scanned) + R"() DO BEGIN
    INSERT INTO MAS_SCAN_PLU (M_MENUCODE, M_CODE, M_NAME, M_Price, M_PROGRAM, M_DEPARTMENT)
    VALUES ('01', '9556' || LPAD(CAST(:i AS VARCHAR(10)), 9, '0'), 'SCANNED ' || :i,
            CAST(150 + MOD(:i * 457, 8000) AS DOUBLE PRECISION) / 100,
            '1' || CASE WHEN MOD(:i, 3) = 0 THEN '0' ELSE CAST(MOD(:i, 2) + 1 AS CHAR(1)) END || '00010000000000',
            CAST(MOD(:i, 40) + 1 AS VARCHAR(10)));
    i = i + 1;
  END
END^
SET TERM ; ^
)");
}

fs::path makeFolder(const char* pattern)
{
    std::string path = (fs::temp_directory_path() / pattern).string();
    if (!mkdtemp(path.data())) throw std::runtime_error("mkdtemp failed");
    return path;
}

// CPU seconds a process has used so far (user and system), from /proc.
double cpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command's closing parenthesis; utime and stime are the 14th and 15th.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::stoll(field);
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

// CPU seconds the whole machine has been busy since boot (all cores, iowait and idle left out).
double machineBusySeconds()
{
    std::ifstream stat("/proc/stat");
    std::string cpu;
    long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    stat >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
    return double(user + nice + system + irq + softirq) / double(sysconf(_SC_CLK_TCK));
}

double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long peakResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// The program built beside this one, as a whole process: wall time and its
// own peak memory (a forked child's rusage would start from this process's).
Run runProgram(const std::string& label, int stores, const std::vector<std::string>& arguments,
               const fs::path& scratch, const std::vector<std::string>& environment,
               const std::vector<pid_t>& servers)
{
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "update-selling-price";
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const fs::path output = scratch / (label + ".txt");
    Run run{label, stores};
    auto serversCpu = [&] {
        double total = 0;
        for (const pid_t server : servers) total += cpuSeconds(server);
        return total;
    };
    const double serverBefore = serversCpu();
    const double ownBefore = ownCpuSeconds();
    const double machineBefore = machineBusySeconds();
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = test_support::startTiedProcess(argv, environment, output);
    int status = 0;
    rusage usage{};
    for (;;) {
        run.peakKiB = std::max(run.peakKiB, peakResidentKiB(pid));
        if (wait4(pid, &status, WNOHANG, &usage) == pid) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.programCpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.serverCpu = serversCpu() - serverBefore;
    run.relayCpu = ownCpuSeconds() - ownBefore;
    run.machineBusy = machineBusySeconds() - machineBefore;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream said(output);
        std::ostringstream text;
        text << said.rdbuf();
        throw std::runtime_error(label + ": update-selling-price failed (status " + std::to_string(status) + "):\n" +
                                 text.str());
    }
    return run;
}

// Every store of the report applied, each with the same count: that count,
// and the median of the stores' own seconds.
void readReport(const fs::path& report, Run& run)
{
    std::ifstream in(report, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    journal::CsvReader reader(bytes);
    reader.next();
    std::vector<double> seconds;
    std::string changed;
    while (const auto record = reader.next()) {
        if (record->size() != 7 || (*record)[2] != "applied" || (!changed.empty() && (*record)[3] != changed))
            throw std::runtime_error("not every store was applied alike:\n" + bytes);
        changed = (*record)[3];
        seconds.push_back(std::stod((*record)[4]));
    }
    if (static_cast<int>(seconds.size()) != run.stores)
        throw std::runtime_error("the report names " + std::to_string(seconds.size()) + " stores");
    std::sort(seconds.begin(), seconds.end());
    run.medianStoreSeconds = seconds[seconds.size() / 2];
    run.changedEach = std::stoll(changed);
}

std::string now()
{
    const std::time_t t = std::time(nullptr);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %Z", std::localtime(&t));
    return text;
}

int runBenchmark(const Options& options)
{
    std::printf("stores benchmark, %s, %u cores\n", now().c_str(), std::thread::hardware_concurrency());
    const fs::path scratch = makeFolder("stores-bench-XXXXXX");
    const int serverCount = std::min(options.servers, options.stores);

    // Each server with its relay and the file holding its program user's
    // password (owner-only, as the program demands). Started before anything
    // is timed, and stopped when these go.
    struct Served {
        std::unique_ptr<FirebirdServer> server;
        std::unique_ptr<test_support::DelayProxy> link;
        fs::path passwordFile;
    };
    std::vector<Served> served;
    std::vector<pid_t> serverPids;
    const auto startingServers = std::chrono::steady_clock::now();
    for (int i = 0; i < serverCount; ++i) {
        Served one;
        one.server = std::make_unique<FirebirdServer>();
        one.link = std::make_unique<test_support::DelayProxy>(one.server->port(),
                                                              std::chrono::milliseconds(options.roundTripMs));
        one.link->start();
        one.passwordFile = scratch / ("password-" + std::to_string(i));
        std::ofstream(one.passwordFile) << "";
        fs::permissions(one.passwordFile, fs::perms::owner_read | fs::perms::owner_write);
        std::ofstream(one.passwordFile) << one.server->password(FirebirdServer::kProgramUser) << "\n";
        serverPids.push_back(one.server->pid());
        served.push_back(std::move(one));
    }
    const double startSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - startingServers).count();
    test_support::TempDatabase original;
    fill(original, options.rows);
    original.disconnectAdmin();

    // A copy per store (and one for the store alone), store i on server
    // i mod --servers, which opens it by path.
    std::vector<std::unique_ptr<update_bench::IdleTill>> tills;
    auto copies = [&](const std::string& name, int count) {
        std::string stores = "store,database,user,password_file\n";
        for (int i = 0; i < count; ++i) {
            const fs::path folder = scratch / name / std::to_string(i);
            fs::create_directories(folder);
            fs::copy_file(original.path(), folder / original.path().filename());
            const Served& at = served[i % served.size()];
            if (options.tills)
                tills.push_back(std::make_unique<update_bench::IdleTill>(
                    at.server->connectionParams(folder / original.path().filename())));
            stores += name + " " + std::to_string(i + 1) + ",127.0.0.1/" + std::to_string(at.link->port()) + ":" +
                      (folder / original.path().filename()).string() + "," + FirebirdServer::kProgramUser + "," +
                      at.passwordFile.string() + "\n";
        }
        const fs::path file = scratch / (name + ".csv");
        std::ofstream(file) << stores;
        return file;
    };
    // The login comes from the stores file alone.
    const std::vector<std::string> environment = test_support::environmentWithout({"ISC_USER", "ISC_PASSWORD"});
    auto apply = [&](const std::string& name, int stores, int jobs) {
        const fs::path storesFile = copies(name, stores);
        const fs::path report = scratch / (name + "-report.csv");
        Run run = runProgram(name, stores,
                                   {"apply", "--stores", storesFile.string(), "--old", "6", "--new", "7", "--tax-code",
                                    "1", "--jobs", std::to_string(jobs), "--yes", "--journal-dir",
                                    (scratch / name / "journal").string(), "--report", report.string()},
                                   scratch, environment, serverPids);
        readReport(report, run);
        tills.clear();
        fs::remove_all(scratch / name);
        return run;
    };

    const Run one = apply("one", 1, 1);
    std::printf("data: %d stores of %d rows (%lld prices to change in each), %d ms round trip through a delaying "
                "relay, --jobs %d\n"
                "servers: %d private Firebird servers, stores dealt round-robin, a relay each (started in %.1f s, "
                "before any timing)\n"
                "tills: %s\n\n",
                options.stores, options.rows, one.changedEach, options.roundTripMs, options.jobs, serverCount,
                startSeconds,
                options.tills ? "one attached to each store, straight to its server, idle with an open transaction"
                              : "none (--no-tills): each store's server opens the database for the program alone");
    std::fflush(stdout);
    const int fewStores = std::min(options.jobs, options.stores);
    const Run few = apply("few", fewStores, options.jobs);
    const Run chain = apply("chain", options.stores, options.jobs);
    fs::remove_all(scratch);

    const double cores = std::max(1u, std::thread::hardware_concurrency());
    std::printf("%-58s %29s %19s\n", "", "CPU seconds per store", "cores busy");
    std::printf("%-24s %6s %8s %8s %8s %9s %9s %9s %9s %9s\n", "run", "stores", "seconds", "store s", "peak MB",
                "program", "server", "relay", "run's", "all");
    for (const Run& run : {one, few, chain})
        std::printf("%-24s %6d %8.2f %8.2f %8.1f %9.3f %9.3f %9.3f %8.0f%% %8.0f%%\n",
                    (run.label == "one" ? std::string("one store alone")
                                        : std::to_string(run.stores) + " stores, --jobs " + std::to_string(options.jobs))
                        .c_str(),
                    run.stores, run.seconds, run.medianStoreSeconds, double(run.peakKiB) * 1024.0 / 1e6,
                    run.programCpu / run.stores, run.serverCpu / run.stores, run.relayCpu / run.stores,
                    100 * (run.programCpu + run.serverCpu + run.relayCpu) / (run.seconds * cores),
                    100 * run.machineBusy / (run.seconds * cores));
    std::printf("(seconds: the whole process; store s: the median store's own time in it, from the report; with\n"
                "%d stores at %d at a time, %d rounds are the best the chain can do. program, server, relay: CPU\n"
                "seconds per store of the program, the private servers and the relays; run's, all: how busy the\n"
                "%.0f cores were with the run's CPU, then with every process's)\n",
                options.stores, options.jobs, (options.stores + options.jobs - 1) / options.jobs, cores);
    // Here the servers on these cores do the work of every store's own.
    std::printf("the private servers did %.0f%% of the chain's CPU work, on the cores the program and the relays use\n",
                100 * chain.serverCpu / std::max(chain.programCpu + chain.serverCpu + chain.relayCpu, 1e-9));

    const double chainOverOne = chain.seconds / one.seconds;
    const double memoryGrowth = double(chain.peakKiB) / double(std::max(few.peakKiB, 1L));
    const bool fast = chainOverOne <= kChainOverOneMax;
    const bool bounded = memoryGrowth <= kMemoryGrowthMax;
    std::printf("\n%-40s %9s %8s %7s\n", "target", "measured", "limit", "result");
    std::printf("%-40s %9.2f %8s %7s\n", "chain seconds / one store's", chainOverOne, "<= 4", fast ? "PASS" : "MISS");
    std::printf("%-40s %9.2f %8s %7s\n", "chain peak memory / peak of --jobs stores", memoryGrowth, "<= 1.25",
                bounded ? "PASS" : "MISS");
    return fast && bounded ? 0 : 2;
}

// On stdout with status 0 when asked for (--help), else on stderr with 1.
int usage(const char* program, bool asked = false)
{
    std::fprintf(asked ? stdout : stderr,
                 "usage: %s [--stores N] [--rows N] [--round-trip MS] [--jobs N] [--servers N] [--no-tills]\n"
                 "defaults: 50 stores of 4000 rows, 50 ms round trip, --jobs 16, --servers %d\n"
                 "(--servers: how many private Firebird servers serve the stores, dealt round-robin)\n",
                 program, Options{}.servers);
    return asked ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") return usage(argv[0], true);
        if (option == "--no-tills") {
            options.tills = false;
            continue;
        }
        const int value = i + 1 < argc ? std::atoi(argv[i + 1]) : 0;
        int* field = option == "--stores" ? &options.stores
                     : option == "--rows" ? &options.rows
                     : option == "--round-trip" ? &options.roundTripMs
                     : option == "--jobs" ? &options.jobs
                     : option == "--servers" ? &options.servers
                                          : nullptr;
        const int least = option == "--rows" ? 100 : option == "--round-trip" ? 0 : 1;
        if (!field || i + 1 >= argc || value < least) return usage(argv[0]);
        *field = value;
        ++i;
    }
    try {
        return runBenchmark(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stores_bench: %s\n", e.what());
        return 1;
    }
}
