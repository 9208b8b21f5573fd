#include "cli/ChangeRequest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "cli/UsageError.h"
#include "pricing/Errors.h"
#include "pricing/NumberText.h"
#include "pricing/TextOps.h"
#include "settings/Settings.h"
#include "settings/Validation.h"

namespace cli {
namespace {

// The window's two folder checks. A store named by a connection string has
// no folder on this machine, so only these two do not apply to it.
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
    if (entries.taxCodeIndex >= 0 && entries.taxCodeIndex <= 8) return std::to_string(entries.taxCodeIndex + 1);
    problems.push_back("the settings file " + file.string() + " selects no tax code (TAXCODE " +
                       std::to_string(entries.taxCodeIndex) + "); give --tax-code 1 to 9");
    return {};
}

std::int32_t convertedRate(const std::string& text, std::vector<std::string>& problems)
{
    // As the pass converts it, with the same message for a rate too large.
    try {
        return pricing::textToInt(pricing::trim(text));
    } catch (const pricing::ConversionError& e) {
        problems.push_back(e.what());
        return 0;
    }
}

}  // namespace

void requireReadableSettings(const std::filesystem::path& settingsFile)
{
    std::error_code ec;
    if (std::filesystem::is_directory(settingsFile, ec))
        throw UsageError("the settings file " + settingsFile.string() + " is a folder");
    const int fd = ::open(settingsFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw UsageError("cannot read the settings file " + settingsFile.string() + ": " + std::strerror(errno));
    ::close(fd);
}

std::string RateChange::describe() const
{
    return std::to_string(oldRate) + "% -> " + std::to_string(newRate) + "%, tax code " + taxCode +
           (xjSeries ? ", XJ series" : "");
}

std::string describeChange(const journal::JournalInfo& journal)
{
    if (journal.kind == journal::JournalKind::Revert) return "revert of " + journal.reverts;
    RateChange change;
    change.oldRate = journal.oldRate;
    change.newRate = journal.newRate;
    change.taxCode = journal.taxCode.empty() ? "none" : journal.taxCode;
    change.xjSeries = journal.xjSeries;
    return change.describe();
}

ChangeRequest resolveChangeRequest(const CommandLine& line)
{
    std::optional<settings::Entries> entries;
    if (line.settingsFile) {
        requireReadableSettings(*line.settingsFile);
        entries = settings::Settings(*line.settingsFile).read();
    }

    std::vector<std::string> databases = line.databases;
    if (databases.empty() && entries) databases.push_back(entries->dbPath);
    if (databases.empty()) throw UsageError("no database: give --db DB, or --settings FILE with DB_PATH");

    ChangeRequest request;
    RateChange& change = request.change;
    change.oldRateText = line.oldRate ? *line.oldRate : entries ? entries->oldRate : std::string();
    change.newRateText = line.newRate ? *line.newRate : entries ? entries->newRate : std::string();
    change.xjSeries = line.xjSeries ? *line.xjSeries : entries && entries->xjSeries;

    std::vector<std::string> problems;
    std::vector<std::string> rateProblems;
    for (const std::string& named : databases) {
        StoreTarget store = storeTarget(named);
        // A server's file is checked by the server when it is reached.
        if (!store.remote)
            settings::validateFolder(named, [&](const std::string& message) {
                problems.push_back(named.empty() ? message : named + ": " + message);
            });
        request.stores.push_back(std::move(store));
    }
    settings::validateRates(change.oldRateText, change.newRateText,
                       [&](const std::string& message) { rateProblems.push_back(message); });
    problems.insert(problems.end(), rateProblems.begin(), rateProblems.end());
    if (rateProblems.empty()) {
        change.oldRate = convertedRate(change.oldRateText, problems);
        change.newRate = convertedRate(change.newRateText, problems);
    }

    if (line.taxCode) change.taxCode = taxCodeFromOption(*line.taxCode, problems);
    else if (entries) change.taxCode = taxCodeFromSettings(*entries, *line.settingsFile, problems);
    else problems.push_back("no tax code: give --tax-code 1 to 9");

    if (!problems.empty()) throw UsageError(problems);
    return request;
}

}  // namespace cli
