#include "cli/RunReport.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "cli/PathBytes.h"
#include "cli/RunId.h"

#include "journal/Csv.h"

namespace cli {
namespace {

const std::vector<std::string> kHeader = {"store", "database", "outcome", "changed", "seconds", "journal", "message", "run"};

const char* outcomeName(StoreOutcome::Kind kind)
{
    switch (kind) {
    case StoreOutcome::Applied: return "applied";
    case StoreOutcome::Skipped: return "skipped";
    case StoreOutcome::Failed:
    case StoreOutcome::Stopped:
    case StoreOutcome::NotStarted: break;
    }
    return "failed";
}

}  // namespace

std::string secondsText(double seconds)
{
    char text[32];
    // One decimal place: 12.34 becomes "12.3".
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

void writeRunReport(OutputFile& file, const std::vector<StoreTarget>& stores, const std::vector<StoreOutcome>& outcomes,
                    const std::string& runId)
{
    file.write(journal::csvRecord(kHeader));
    for (std::size_t i = 0; i < stores.size(); ++i) {
        const StoreOutcome& o = outcomes[i];
        file.write(journal::csvRecord({stores[i].named, stores[i].database, outcomeName(o.kind),
                                       o.kind == StoreOutcome::Applied ? std::to_string(o.changed) : std::string(),
                                       secondsText(o.seconds), shown(o.journal), o.text, runId}));
    }
    file.commit();
}

ReportedRun runOfReport(const std::filesystem::path& file)
{
    // A report is a few hundred bytes a store; one far larger is something else.
    constexpr std::uintmax_t kMostBytes = 64 << 20;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (!ec && size > kMostBytes) throw std::runtime_error(shown(file) + " is no run report (too large)");
    std::ifstream in(file, std::ios::binary);
    if (ec || !in) throw std::runtime_error("cannot read the report " + shown(file));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ReportedRun run;
    try {
        journal::CsvReader reader(text);
        const auto header = reader.next();
        if (!header) throw std::runtime_error(shown(file) + " is no run report (empty)");
        const auto column = std::find(header->begin(), header->end(), "run");
        if (column == header->end()) throw std::runtime_error(shown(file) + " is no run report (no run column)");
        const std::size_t at = static_cast<std::size_t>(column - header->begin());
        const auto journalColumn = std::find(header->begin(), header->end(), "journal");
        const std::size_t journalAt = static_cast<std::size_t>(journalColumn - header->begin());
        while (const auto record = reader.next()) {
            if (record->size() <= at || (*record)[at].empty()) continue;
            if (!run.id.empty() && (*record)[at] != run.id)
                throw std::runtime_error(shown(file) + " names more than one run");
            run.id = (*record)[at];
            if (journalAt < record->size() && !(*record)[journalAt].empty())
                run.journals.push_back(std::filesystem::path((*record)[journalAt]).filename().string());
        }
    } catch (const journal::CsvError& e) {
        throw std::runtime_error(shown(file) + " is no run report: " + e.what());
    }
    if (!isRunId(run.id)) throw std::runtime_error(shown(file) + " names no run");
    return run;
}

}  // namespace cli
