/*
 * Turns argv into a CommandLine, or throws one UsageError listing the problems found. getopt_long
 * first collects options in any order and moves the other words to the end; the first of those is
 * then read as the command. Only after that can the options be checked against the command, which
 * is why their ids are kept in `seen`. The sets of option ids near the top decide what goes with
 * which command, for the parser and for commandTakes() alike.
 */
#include "cli/Options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "cli/Messages.h"
#include "cli/PathBytes.h"
#include "cli/UsageError.h"

namespace cli {
namespace {

// The values getopt_long returns. An option with a short form uses its letter, so -j and --jobs
// arrive as the same id; long-only options start at 1000, beyond what a character can hold.
enum Option : int {
    kHelp = 'h',
    kVersion = 'V',
    kYes = 'y',
    kJobs = 'j',
    kSettings = 1000,
    kDb,
    kOld,
    kNew,
    kTaxCode,
    kXj,
    kNoXj,
    kCsv,
    kAgain,
    kJournalDir,
    kStores,
    kFetchPassword,
    kReport,
    kConnectTimeout,
    kStallTimeout,
    kRun,
};

constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"settings", required_argument, nullptr, kSettings},
    {"db", required_argument, nullptr, kDb},
    {"old", required_argument, nullptr, kOld},
    {"new", required_argument, nullptr, kNew},
    {"tax-code", required_argument, nullptr, kTaxCode},
    {"xj", no_argument, nullptr, kXj},
    {"no-xj", no_argument, nullptr, kNoXj},
    // Optional, so that history takes it alone; preview takes its FILE as
    // the next word all the same (see takeCsvFile).
    {"csv", optional_argument, nullptr, kCsv},
    {"jobs", required_argument, nullptr, kJobs},
    {"yes", no_argument, nullptr, kYes},
    {"again", no_argument, nullptr, kAgain},
    {"journal-dir", required_argument, nullptr, kJournalDir},
    {"stores", required_argument, nullptr, kStores},
    {"fetch-password", required_argument, nullptr, kFetchPassword},
    {"report", required_argument, nullptr, kReport},
    {"connect-timeout", required_argument, nullptr, kConnectTimeout},
    {"stall-timeout", required_argument, nullptr, kStallTimeout},
    {"run", required_argument, nullptr, kRun},
    {nullptr, 0, nullptr, 0},
};

// Leading ':' so a missing argument is told apart from an unknown option.
constexpr const char* kShortOptions = ":hVyj:";

constexpr int kMaxJobs = 64;
constexpr int kMaxTimeoutSeconds = 86400;

const std::map<std::string, Command> kCommands = {
    {"preview", Command::Preview},
    {"apply", Command::Apply},
    {"revert", Command::Revert},
    {"history", Command::History},
};

// Shared by preview and apply, so that a preview can be given the same change and stores as the
// apply that follows it. An option added here is accepted by both.
const std::set<int> kChangeOptions = {kSettings, kDb, kStores, kOld, kNew, kTaxCode, kXj, kNoXj,
                                      kJobs, kAgain, kJournalDir};
// Every command that connects.
const std::set<int> kConnectOptions = {kFetchPassword, kConnectTimeout, kStallTimeout};

// A new option needs an entry here as well as in kLongOptions and in the parser's switch; without
// it the parser reads the option and then reports that it does not go with the command. With no
// command, just help and version are allowed.
std::set<int> optionsOf(Command command)
{
    std::set<int> allowed = {kHelp, kVersion};
    if (command != Command::None) allowed.insert(kConnectOptions.begin(), kConnectOptions.end());
    switch (command) {
    case Command::Preview:
        allowed.insert(kChangeOptions.begin(), kChangeOptions.end());
        allowed.insert(kCsv);
        break;
    case Command::Apply:
        allowed.insert(kChangeOptions.begin(), kChangeOptions.end());
        allowed.insert({kYes, kReport});
        break;
    case Command::Revert: allowed.insert({kYes, kSettings, kJournalDir, kRun, kReport, kJobs, kStores}); break;
    case Command::History: allowed.insert({kJournalDir, kSettings, kCsv}); break;
    case Command::None: break;
    }
    return allowed;
}

// The returned pointer is into a key of kCommands, which lives until the program ends.
// Command::None is not in the map and gives an empty string.
const char* commandName(Command command)
{
    for (const auto& [name, value] : kCommands)
        if (value == command) return name.c_str();
    return "";
}

// Looks up the long name first, so an option typed as -j is reported as --jobs. The short form is
// the fallback for an id that has no long name.
std::string optionName(int id)
{
    for (const option& o : kLongOptions)
        if (o.name && o.val == id) return std::string("--") + o.name;
    return std::string("-") + static_cast<char>(id);
}

// The option as typed, without any "=value" after it.
std::string typedOption(const char* argument)
{
    std::string text = argument ? argument : "";
    return text.substr(0, text.find('='));
}

// Recognizes attempts to type a password on the command line, so that the answer can point to the
// ways that exist. Upper case counts too: "--PassWord" is found through "pass".
bool looksLikePassword(const std::string& option)
{
    std::string lower = option;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // -p is the password option of Firebird's own tools.
    return lower == "-p" || lower.find("pass") != std::string::npos || lower.find("pwd") != std::string::npos;
}

// A whole number from 1 to `most`, else the problem is added and 0 returned.
int wholeNumber(const std::string& text, const char* option, int most, std::vector<std::string>& problems)
{
    // The limit of six characters keeps std::stoi from overflowing, and testing the digits by hand
    // refuses signs and blanks. "000064" passes as 64, while "0000064" is refused for its length,
    // and "0" is a number but fails the range below.
    const bool digits = !text.empty() && text.size() <= 6 &&
                        std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
    const int value = digits ? std::stoi(text) : 0;
    if (value >= 1 && value <= most) return value;
    problems.push_back(std::string(option) + " takes a whole number from 1 to " + std::to_string(most));
    return 0;
}

}  // namespace

// Takes the name without its dashes. A name that is not in kLongOptions gives false.
bool commandTakes(Command command, std::string_view longOption)
{
    for (const option& o : kLongOptions)
        if (o.name && o.name == longOption) return optionsOf(command).count(o.val) > 0;
    return false;
}

// Problems are gathered rather than thrown one at a time, so the operator can mend them in one go.
// The steps depend on their order: options, then command, then whether the two fit, and last what
// remains of the operands.
CommandLine parseCommandLine(int argc, char** argv)
{
    CommandLine line;
    std::vector<std::string> problems;
    // The id of each recognized option in the order typed, repeats included. The checks for
    // repeated and misplaced options below read it, since the CommandLine no longer tells whether
    // an option was given or holds its default.
    std::vector<int> seen;
    ::opterr = 0;
    ::optind = 0;  // a full reset, should this ever run twice
    for (;;) {
        const int id = ::getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
        if (id == -1) break;
        if (id == '?' || id == ':') {
            std::string typed;
            // For a missing value getopt_long leaves the option's id in optopt, for long options
            // as well, so optionName() can name it.
            if (id == ':') typed = optionName(::optopt);
            else if (::optopt != 0) typed = std::string("-") + static_cast<char>(::optopt);
            else typed = typedOption(argv[::optind - 1]);
            if (id == ':')
                problems.push_back("option " + typed + " needs a value");
            else if (looksLikePassword(typed))
                problems.push_back("there is no password option (" + typed +
                                   "): give --fetch-password FILE, put DB_PASSWORD in the --settings file, "
                                   "or set ISC_PASSWORD");
            else
                problems.push_back("unknown option " + typed);
            continue;
        }
        seen.push_back(id);
        // Options without a value leave optarg null. So does a bare --csv, whose value then
        // becomes the empty string that the later csv steps test for.
        const std::string value = ::optarg ? ::optarg : "";
        switch (id) {
        case kHelp: line.help = true; break;
        case kVersion: line.version = true; break;
        case kSettings: line.settingsFile = pathOf(value); break;
        // The one option with a value that may be repeated; each use adds a database, and the
        // repeat check below leaves it out.
        case kDb: line.databases.push_back(value); break;
        case kOld: line.oldRate = value; break;
        case kNew: line.newRate = value; break;
        case kTaxCode: line.taxCode = value; break;
        // Both switches write the same field, so the last one typed wins; with neither, the field
        // stays empty.
        case kXj: line.xjSeries = true; break;
        case kNoXj: line.xjSeries = false; break;
        case kCsv: line.csv = value; break;
        case kReport: line.report = value; break;
        case kRun: line.run = value; break;
        case kStores: line.storesFile = pathOf(value); break;
        case kFetchPassword: line.fetchPassword = value; break;
        case kJobs: line.jobs = wholeNumber(value, "--jobs", kMaxJobs, problems); break;
        case kConnectTimeout:
            line.connectTimeoutSeconds = wholeNumber(value, "--connect-timeout", kMaxTimeoutSeconds, problems);
            break;
        case kStallTimeout:
            line.stallTimeoutSeconds = wholeNumber(value, "--stall-timeout", kMaxTimeoutSeconds, problems);
            break;
        case kYes: line.yes = true; break;
        case kAgain: line.again = true; break;
        case kJournalDir: line.journalDir = pathOf(value); break;
        }
    }

    // An option that takes one value, given twice: which was meant is a guess.
    for (const option& o : kLongOptions)
        if (o.name && o.has_arg != no_argument && o.val != kDb && std::count(seen.begin(), seen.end(), o.val) > 1)
            problems.push_back("option " + optionName(o.val) + " given more than once; give it once");

    // getopt_long has moved the words that are not options to the end of argv, starting at optind.
    // The std::min keeps the start from passing the end when argc is 0.
    std::vector<std::string> operands(argv + std::min(::optind, argc), argv + argc);
    if (!operands.empty()) {
        const auto command = kCommands.find(operands.front());
        if (command != kCommands.end()) {
            line.command = command->second;
            operands.erase(operands.begin());
        } else if (operands.front() == "help") {
            // help COMMAND: that command's help.
            line.help = true;
            operands.erase(operands.begin());
            // A bare "help" leaves the command at None, which asks for the general help.
            if (!operands.empty()) {
                const auto named = kCommands.find(operands.front());
                if (named == kCommands.end() || operands.size() > 1)
                    problems.push_back("help takes a command: preview, apply, revert or history");
                else line.command = named->second;
            }
        } else {
            problems.push_back("unknown command; the commands are preview, apply, revert and history");
            // Dropped so that the words after an unknown command cause no further messages.
            operands.clear();
        }
    }
    // Help and version win over the checks below: "apply --help" needs no other option, and
    // --version needs no command. Problems found so far still come first.
    if (problems.empty() && (line.help || line.version)) return line;

    // Asked only when nothing else is wrong, so an unknown command is not also reported as
    // missing.
    if (line.command == Command::None && problems.empty())
        problems.push_back("missing command: preview, apply, revert or history");
    if (line.command != Command::None) {
        const std::set<int> allowed = optionsOf(line.command);
        // Keeps an option typed several times from being reported several times.
        std::set<int> reported;
        for (const int id : seen)
            if (!allowed.count(id) && reported.insert(id).second)
                problems.push_back("option " + optionName(id) + " does not go with " + commandName(line.command));
    }
    // preview --csv FILE: getopt left FILE among the operands.
    if (line.command == Command::Preview && line.csv && line.csv->empty()) {
        // With "preview --csv out.csv --old 10" the operands left here are just "out.csv". Two or
        // more words are left in place, and the check at the end refuses them.
        if (operands.size() == 1) {
            line.csv = operands.front();
            operands.clear();
        } else if (operands.empty()) {
            problems.push_back("option --csv needs a value");
        }
    }
    if (line.command == Command::History && line.csv) {
        if (!line.csv->empty()) problems.push_back("history --csv takes no value: it writes to standard output");
        // From here on history's csv means standard output, so the command need not tell an empty
        // value from "-".
        line.csv = "-";
    }
    if (line.command == Command::Revert && line.run) {
        if (!operands.empty()) problems.push_back("revert takes one journal file or --run, not both");
    } else if (line.command == Command::Revert) {
        if (operands.size() == 1) line.journal = operands.front();
        else problems.push_back("revert takes one journal file (or --run RUN)");
        // optionsOf() allows these for revert as a whole, because it cannot see whether --run was
        // given; here it is known that it was not.
        const bool runOnly =
            std::any_of(seen.begin(), seen.end(), [](int id) { return id == kReport || id == kJobs || id == kStores; });
        if (runOnly) problems.push_back("--report, --jobs and --stores go with revert --run");
        // --report is the revert run's own record, never read: the night's report goes to --run.
        if (line.report && operands.empty())
            problems.push_back("to take back the run of a report, give the report to --run: revert --run FILE");
    } else if (line.command != Command::None && !operands.empty()) {
        // Not repeated: an argument typed by mistake may be a password.
        problems.push_back(std::string(commandName(line.command)) + " takes no arguments besides its options");
    }
    if (!problems.empty()) throw UsageError(problems);
    return line;
}

}  // namespace cli
