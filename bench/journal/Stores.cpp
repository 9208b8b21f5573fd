#include "Stores.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "firebird/DatabaseAddress.h"
#include "journal/JournalFolder.h"
#include "journal/RepeatGuard.h"
#include "support/TempDatabase.h"
#include "support/TiedProcess.h"

namespace journal_bench {
namespace {

constexpr std::int64_t kRowsPerStatement = 200'000;

// This program again, with the variant's arguments; its stdout, or a failure.
std::string runVariant(const std::vector<std::string>& arguments)
{
    // The flag lands in argv[1], so the variant's own arguments start at argv[2], where
    // variantMain begins reading.
    std::vector<std::string> argv = {std::filesystem::read_symlink("/proc/self/exe").string(), kVariantFlag};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The parent's process id keeps two benchmarks running at once from sharing an output file.
    const std::filesystem::path output =
        std::filesystem::temp_directory_path() / ("journal-bench-" + std::to_string(::getpid()) + ".txt");
    const pid_t pid = test_support::startTiedProcess(argv, test_support::environmentWithout({}), output);
    const int status = test_support::waitForTiedProcess(pid);
    std::ifstream in(output);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(output);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the variant " + arguments.at(0) + " failed:\n" + said);
    return said;
}

void makeStoreHere(const std::filesystem::path& folder, std::int64_t rows, bool allMatch)
{
    test_support::TempDatabase db;
    // The upper bound is exclusive: 450,000 rows take three statements, starting at 0, 200,000 and
    // 400,000.
    for (std::int64_t from = 0; from < rows; from += kRowsPerStatement) {
        const std::int64_t to = std::min(rows, from + kRowsPerStatement);
        db.execute("EXECUTE BLOCK AS DECLARE i BIGINT = " + std::to_string(from) + "; BEGIN WHILE (i < " +
                   std::to_string(to) +
                   ") DO BEGIN INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_NAME, M_Price, M_PROGRAM) VALUES ('01', "
                   "LPAD(:i, 10, '0'), 'ITEM', 0.50 + MOD(:i * 7919, 19950) / 100.0, " +
                   (allMatch ? std::string("'00000001'") : std::string("IIF(MOD(:i, 2) = 0, '00000001', '00000002')")) +
                   "); i = i + 1; END END");
    }
    // The database is copied as a plain file, so the connection is closed first; a copy under an
    // open one could be inconsistent.
    db.disconnectAdmin();
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(db.path(), folder / test_support::TempDatabase::kFileName,
                               std::filesystem::copy_options::overwrite_existing);
}

double timeGuardHere(const std::filesystem::path& store, const std::filesystem::path& journals, int rounds)
{
    const std::string database = (store / test_support::TempDatabase::kFileName).string();
    firebird::DatabaseSession session;
    session.connect({"BVTTOY", "", database});
    journal::JournalInfo change;
    change.database = database;
    journal::identifyDatabase(change, session, database);
    change.change = {6, 7, "1"};
    std::vector<double> seconds;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const journal::GuardFinding found = journal::checkChange(journals, session, change);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (found.verdict != journal::GuardFinding::Verdict::InEffect)
            throw std::runtime_error("the guard did not find the change in effect");
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

}  // namespace

void makeStore(const std::filesystem::path& folder, std::int64_t rows, bool allMatch)
{
    runVariant({"make-store", folder.string(), std::to_string(rows), allMatch ? "all" : "half"});
}

double timeGuard(const std::filesystem::path& store, const std::filesystem::path& journals, int rounds)
{
    // stod parses the start of the output, so the child must print nothing before the number.
    return std::stod(runVariant({"guard", store.string(), journals.string(), std::to_string(rounds)}));
}

int variantMain(int argc, char** argv)
{
    try {
        const std::vector<std::string> args(argv + 2, argv + argc);
        if (args.size() == 4 && args[0] == "make-store") {
            makeStoreHere(args[1], std::stoll(args[2]), args[3] == "all");
            return 0;
        }
        // The size counts the variant's name too: "guard" plus store, journals and rounds makes
        // four.
        if (args.size() == 4 && args[0] == "guard") {
            std::printf("%.6f\n", timeGuardHere(args[1], args[2], std::stoi(args[3])));
            return 0;
        }
        std::fprintf(stderr, "unknown variant\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}

}  // namespace journal_bench
