/*
 * Turns a parsed command line into the stores and the rate change to run. The settings file, when
 * given, is read first and the options are laid over it, value by value. Problems of the options
 * collect in one list and are thrown together, while a problem of one store stays with that store
 * so that the others can still run. Logins come last, and they rely on the order in which the
 * stores were added.
 */
#include "cli/ChangeRequest.h"

#include <optional>
#include <set>

#include "cli/Login.h"
#include "cli/PathBytes.h"
#include "cli/PasswordFile.h"
#include "cli/StoresFile.h"
#include "cli/UsageError.h"
#include "platform/File.h"
#include "platform/SystemError.h"
#include "pricing/Errors.h"
#include "settings/DatabaseLocation.h"
#include "settings/Settings.h"
#include "settings/Validation.h"

namespace cli {
namespace {

// Exactly one character is accepted, so "0", "10" and " 5" are refused. The empty result comes
// with an entry in `problems`, which stops the command before the code is used.
std::string taxCodeFromOption(const std::string& text, std::vector<std::string>& problems)
{
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '9') return text;
    problems.push_back("--tax-code takes a tax code from 1 to 9");
    return {};
}

std::string taxCodeFromSettings(const settings::Entries& entries, const std::filesystem::path& file,
                                std::vector<std::string>& problems)
{
    // TAXCODE is the position in the window's list: 0 for tax code "1".
    if (std::string code = entries.taxCode(); !code.empty()) return code;
    problems.push_back("the settings file " + shown(file) + " selects no tax code (TAXCODE " +
                       std::to_string(entries.taxCodeIndex) + "); give --tax-code 1 to 9");
    return {};
}

// `source` names where the rate came from: "--old", "OLDRATE of the settings file ...".
std::int32_t convertedRate(const std::string& text, const std::string& source, std::vector<std::string>& problems)
{
    // As the window converts it, with the same message for a rate too large.
    try {
        return pricing::RateChange::rateOf(text);
    } catch (const pricing::ConversionError& e) {
        problems.push_back(source + ": " + e.what());
        // Only a filler: the entry just added to `problems` makes resolveChangeRequest throw
        // before this rate can be used.
        return 0;
    }
}

std::string rateSource(const std::optional<std::string>& option, const char* optionName, const char* key,
                       const std::optional<std::filesystem::path>& settingsFile)
{
    // Mirrors how the rate's text was chosen: an option wins over the settings file, so the
    // message blames the place the value really came from.
    if (option || !settingsFile) return optionName;
    return std::string(key) + " of the settings file " + shown(*settingsFile);
}

// A local store's folder, as the window checks it; a file given instead of
// its folder is told so, with the folder to give.
std::string folderProblem(const StoreTarget& store)
{
    std::string problem;
    // The check may report more than one message; they are joined with "; ", and an empty result
    // means the folder passed.
    settings::validateFolder(store.database, [&](const std::string& message) {
        problem += (problem.empty() ? "" : "; ") + message;
    });
    if (problem.empty()) return problem;
    const std::filesystem::path given = pathOf(store.database);
    // With an error_code, a path that cannot be examined counts as no file instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(given, ec)) return problem + " (no file " + store.connectionString + ")";
    if (given.filename() != settings::databaseFileName)
        return store.database + " is a file, not a folder that holds " + settings::databaseFileName;
    // A bare file name has no parent path; its folder is then the current one, shown as ".".
    return store.database + " is the database file itself: give its folder, " +
           shown(given.parent_path().empty() ? "." : given.parent_path());
}

// The common login for every store, then a stores file's own user and
// password file where it gives them; a password file that cannot be used
// fails its store alone.
void giveLogins(std::vector<StoreTarget>& stores, const std::vector<StoreEntry>& listed, const Login& common)
{
    // The listed stores are the tail of `stores`, in the file's order. With two --db stores and
    // three listed ones, firstListed is 5 - 3 = 2, so stores[3] takes listed[1]. Adding or sorting
    // stores in between would hand out the wrong logins.
    const std::size_t firstListed = stores.size() - listed.size();
    for (std::size_t i = 0; i < stores.size(); ++i) {
        StoreTarget& store = stores[i];
        store.login = i < firstListed ? common : storeLogin(listed[i - firstListed], common, store.problem);
    }
}

}  // namespace

Login storeLogin(const StoreEntry& entry, const Login& common, std::string& problem)
{
    // User and password are replaced independently: an entry that gives only a user keeps the
    // common password.
    Login login = common;
    if (!entry.user.empty()) login.userName = entry.user;
    if (entry.passwordFile.empty() || !problem.empty()) return login;
    try {
        login.password = readPasswordFile(entry.passwordFile);
    } catch (const PasswordFileError& e) {
        problem = e.what();
    }
    return login;
}

void requireReadableSettings(const std::filesystem::path& settingsFile)
{
    // A folder is ruled out first, because on POSIX systems opening one for reading can succeed.
    // If this check itself fails, the opening below reports why.
    std::error_code ec;
    if (std::filesystem::is_directory(settingsFile, ec))
        throw UsageError("the settings file " + shown(settingsFile) + " is a folder");
    try {
        platform::File::openToRead(shown(settingsFile));
    } catch (const platform::SystemError& e) {
        throw UsageError("cannot read the settings file " + shown(settingsFile) + ": " + e.what());
    }
}

ChangeRequest resolveChangeRequest(const CommandLine& line)
{
    std::optional<settings::Entries> entries;
    if (line.settingsFile) {
        // Thrown at once rather than collected, since the fallback values used below come from
        // this file.
        requireReadableSettings(*line.settingsFile);
        entries = settings::Settings(shown(*line.settingsFile)).read();
    }

    ChangeRequest request;
    std::vector<std::string> problems;
    for (const std::string& database : line.databases) request.stores.push_back(storeTarget(database));
    std::vector<StoreEntry> listed;
    if (line.storesFile) {
        try {
            listed = readStoresFile(*line.storesFile);
        } catch (const UsageError& e) {
            // Collected, so that a bad stores file and bad rates are reported in one go; `listed`
            // stays empty.
            problems.insert(problems.end(), e.problems().begin(), e.problems().end());
        }
    }
    for (const StoreEntry& entry : listed) {
        StoreTarget store = storeTarget(entry.database);
        store.named = entry.name;
        store.namedInStoresFile = true;
        if (entry.database.empty())
            store.problem = "no database given (" + line.storesFile->string() + ", line " + std::to_string(entry.line) + ")";
        request.stores.push_back(std::move(store));
    }
    // DB_PATH is the last resort: any --db or listed store replaces it. A stores file that failed
    // to read does not fall back to it either, as `problems` is then not empty.
    if (request.stores.empty() && entries && problems.empty()) request.stores.push_back(storeTarget(entries->dbPath));
    if (request.stores.empty() && problems.empty())
        problems.push_back("no database: give --db DB, --stores FILE, or --settings FILE with DB_PATH");

    std::set<std::string> names;
    for (StoreTarget& store : request.stores) {
        if (!names.insert(store.named).second)
            problems.push_back("the store \"" + store.named + "\" is named twice");
        // The window's folder checks; a server's file is checked by the server
        // when it is reached. Either way a failure is that store's alone.
        if (!store.remote && store.problem.empty()) store.problem = folderProblem(store);
    }

    pricing::RateChange& change = request.change;
    // Each rate falls back on its own: --new 10 with OLDRATE 8 in the settings file gives 8 to 10.
    // A rate found in neither place stays empty and is left to validateRates.
    const std::string oldRateText = line.oldRate ? *line.oldRate : entries ? entries->oldRate : std::string();
    const std::string newRateText = line.newRate ? *line.newRate : entries ? entries->newRate : std::string();
    // Tests whether the option was given, not its value, so --no-xj overrides a settings file that
    // turns the flag on.
    change.xjSeries = line.xjSeries ? *line.xjSeries : entries && entries->xjSeries;
    // A list of its own, so that only rate problems hold back the conversion; a store named twice
    // does not hide a rate that is too large.
    std::vector<std::string> rateProblems;
    settings::validateRates(oldRateText, newRateText,
                       [&](const std::string& message) { rateProblems.push_back(message); });
    problems.insert(problems.end(), rateProblems.begin(), rateProblems.end());
    if (rateProblems.empty()) {
        change.oldRate =
            convertedRate(oldRateText, rateSource(line.oldRate, "--old", "OLDRATE", line.settingsFile), problems);
        change.newRate =
            convertedRate(newRateText, rateSource(line.newRate, "--new", "NEWRATE", line.settingsFile), problems);
    }

    if (line.taxCode) change.taxCode = taxCodeFromOption(*line.taxCode, problems);
    else if (entries) change.taxCode = taxCodeFromSettings(*entries, *line.settingsFile, problems);
    else problems.push_back("no tax code: give --tax-code 1 to 9");

    if (!problems.empty()) throw UsageError(problems);
    // Passwords last: nothing is asked for when the command cannot run anyway.
    giveLogins(request.stores, listed, findLogin(line.settingsFile, line.fetchPassword));
    return request;
}

}  // namespace cli
