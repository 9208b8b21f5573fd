/*
 * Times the separately built price update program as a whole process, started with the benchmark's
 * rates and tax code against the given database. Its output and journal go to a scratch folder
 * that is removed once the output has been read. The wait for its end also yields its peak memory.
 */
#include "Stopwatch.h"
#include "Variants.h"

#include "support/TiedProcess.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace update_bench {
namespace {

namespace fs = std::filesystem;

// Built beside the benchmark, in the same build's program folder.
fs::path commandLineProgram()
{
    // The link names the running executable, so the lookup does not depend on the working
    // directory.
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "update-selling-price";
    if (!fs::exists(program)) throw std::runtime_error(program.string() + " is not built");
    return program;
}

fs::path makeScratchFolder()
{
    // mkdtemp replaces the six X characters in place, so it needs a writable string, which
    // afterwards holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "update-bench-cli-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

std::string readText(const fs::path& file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

RunResult runCommandLine(const std::string& connectionString)
{
    const fs::path program = commandLineProgram();
    const fs::path scratch = makeScratchFolder();
    const fs::path output = scratch / "output.txt";
    // The login comes from ISC_USER and ISC_PASSWORD, which the driver set.
    const std::vector<std::string> argv = {program.string(), "apply",    "--db",         connectionString,
                                           "--old",          kOldRate,   "--new",        kNewRate,
                                           "--tax-code",     kTaxCode,   "--yes",        "--journal-dir",
                                           (scratch / "journal").string()};

    // Started before the process is, so the time includes program start and exit.
    const Stopwatch clock;
    const pid_t pid = test_support::startTiedProcess(argv, test_support::environmentWithout({}), output);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const double seconds = clock.seconds();

    // The text is kept before the folder goes, and the folder goes before the status check, so a
    // failed run still reports its output and leaves no scratch folder behind.
    const std::string said = readText(output);
    fs::remove_all(scratch);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("update-selling-price apply failed (status " + std::to_string(status) + "):\n" + said);
    RunResult result;
    result.rowsWalked = -1;  // the program reports rows changed, not rows read
    result.seconds = seconds;
    result.peakResidentKiB = usage.ru_maxrss;
    return result;
}

}  // namespace update_bench
