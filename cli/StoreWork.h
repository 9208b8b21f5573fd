#pragma once
// What preview and apply do alike with each store: connect within the limit,
// and say why a store failed, in the words of the table and the report.
#include <exception>
#include <filesystem>
#include <string>

#include "cli/ChangeRequest.h"
#include "cli/Progress.h"
#include "cli/RunReport.h"
#include "cli/StoreRunner.h"
#include "cli/StoreTarget.h"
#include "cli/Watchdog.h"
#include "firebird/DatabaseSession.h"
#include "journal/Journal.h"

namespace cli {

// What every store's work of one run shares.
struct StoreJob {
    const pricing::RateChange& change;
    const std::filesystem::path& journalFolder;
    const CommandLine& line;
    ProgressBoard& board;
    StoreRunner& runner;
    Watchdog& watchdog;
};

// The pass as the store's journal (and the repeat guard) records it.
journal::JournalInfo passHeader(const StoreTarget& store, const pricing::RateChange& change, firebird::DatabaseSession& connected);

// Connects the session to the store; empty when connected, else why not
// ("connection failed: ...", or kStoppedConnectingText after Ctrl-C).
// Nothing has changed either way.
std::string connectStore(firebird::DatabaseSession& session, const StoreTarget& store, int connectTimeoutSeconds);
// The same for a database named by its file or connection string.
std::string connectDatabase(firebird::DatabaseSession& session, const Login& login, const std::string& database,
                            int connectTimeoutSeconds);

// Why the store's work ended with `failure`, `what` naming the step that
// failed ("update failed"): an abandoned link or an interrupt says so
// instead of the client's own words for a closed connection.
std::string failureText(const std::exception& failure, const firebird::DatabaseSession& session,
                        const Watchdog::Watch& watch, const std::string& what);

// Said of a store after Ctrl-C.
inline constexpr const char* kStoppedText = "stopped: interrupted, nothing changed";
// Said after the table of a run that Ctrl-C stopped.
inline constexpr const char* kInterruptedRunText =
    "interrupted: stores marked \"stopped\" or \"not started\" were not changed; the others are as the table says";
// Said of a store abandoned after Ctrl-C while its server had not answered the attach.
inline constexpr const char* kStoppedConnectingText = "stopped: interrupted while connecting, nothing changed";
// Said of a store whose turn never came.
inline constexpr const char* kNotStartedText = "not started";

// A store that did not go through, by what is said of it: Stopped when Ctrl-C
// stopped it (either text above, a journal named after it or not), else Failed.
inline StoreOutcome::Kind failureKind(const std::string& text)
{
    return text.starts_with("stopped: interrupted") ? StoreOutcome::Stopped : StoreOutcome::Failed;
}

}  // namespace cli
