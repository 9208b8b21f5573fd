#pragma once
// The command line: a command, then GNU long options (getopt_long), in any
// order. Only the shape is checked here (which options a command takes, that
// numbers are numbers); what the values mean is checked by the commands.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

enum class Command { None, Preview, Apply, Revert, History };

struct CommandLine {
    Command command = Command::None;
    bool help = false;  // with a command: that command's help
    bool version = false;

    std::optional<std::filesystem::path> settingsFile;  // --settings: an Update.ini
    std::vector<std::string> databases;                 // --db, in the order given
    std::optional<std::filesystem::path> storesFile;    // --stores: a chain's stores
    std::optional<std::string> fetchPassword;           // --fetch-password: a file, or "-" for stdin
    std::optional<std::string> oldRate;                 // --old, as typed
    std::optional<std::string> newRate;                 // --new, as typed
    std::optional<std::string> taxCode;                 // --tax-code, as typed
    std::optional<bool> xjSeries;                       // --xj / --no-xj

    std::optional<std::string> csv;  // preview --csv: a file, or "-" for stdout; history --csv: "-"
    std::optional<std::string> report;  // apply, revert --run --report: a file
    std::optional<std::string> run;     // revert --run: a run id, or the --report file of that run
    int jobs = 1;                    // preview, apply --jobs: stores worked on at once
    int connectTimeoutSeconds = 15;  // --connect-timeout
    int stallTimeoutSeconds = 60;    // --stall-timeout
    bool yes = false;                // --yes: no confirmation
    bool again = false;              // apply --again: even where already applied
    std::optional<std::filesystem::path> journalDir;
    std::string journal;             // revert's JOURNAL
};

// Throws UsageError for anything it cannot take. Never repeats an option's
// value in a message, so nothing typed by mistake (a password) is echoed.
CommandLine parseCommandLine(int argc, char** argv);

// Whether `command` takes the option of that long name ("jobs", "csv").
bool commandTakes(Command command, std::string_view longOption);

}  // namespace cli
