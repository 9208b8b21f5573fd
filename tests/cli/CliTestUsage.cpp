/*
 * Runs the command-line program with faulty arguments and input files and checks that it ends with
 * status 2 and a fitting message before it reaches a store; the last tests check the help and
 * version texts. A listening socket takes the place of a database server: its address goes into
 * the arguments or files, and after the run its queue tells whether the program tried to connect.
 * The case table is built before any test runs, when neither the port nor the test's folder is
 * known. So the parameterised test first opens the socket and writes its files, then swaps
 * placeholder words for real values, and only then runs the program.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CliTestFixture.h"

namespace {

using cli_test::CliTest;
using Usage = cli_test::CliTest;

// A TCP port on 127.0.0.1 that listens but never answers: a store named by
// a connection string to it shows whether the program tried to connect.
class ConnectionWitness {
public:
    // Throws when no listening socket can be had, which ends the test before the program runs:
    // without a live port, "nothing connected" would prove nothing.
    ConnectionWitness()
    {
        // SOCK_NONBLOCK lets connected() ask without waiting for a client that may never come.
        // SOCK_CLOEXEC closes the descriptor in a program started by exec, so a child does not
        // hold the listening socket.
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // Zeroed, so sin_port is 0 and bind lets the kernel pick a free port; tests running side
        // by side do not fight over a fixed one.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The order matters, and || stops at the first step that fails: bind assigns the port,
        // listen opens it to clients, and getsockname writes the assigned port back into address.
        // Read before that call, sin_port would still be 0.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        port_ = ntohs(address.sin_port);
    }
    ~ConnectionWitness() { ::close(fd_); }

    std::string store() const { return "127.0.0.1/" + std::to_string(port_) + ":/srv/store/VURADEZ.GDB"; }
    // Can be asked after the program has ended: the kernel completes a TCP connection to a
    // listening socket by itself and keeps it queued until accept takes it. Each call takes at
    // most one connection off the queue, so a second call tells about a further one.
    bool connected() const
    {
        // With an empty queue the non-blocking accept returns -1 at once, which is the answer
        // false.
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0) return false;
        ::close(client);
        return true;
    }

private:
    // Stays open as long as the object lives. Were it closed before the run, a connection attempt
    // would be refused and leave no trace in the queue.
    int fd_ = -1;
    // In host byte order, as ntohs gives it, because store() prints it as a decimal number.
    int port_ = 0;
};

// One faulty command line and a fragment of the text it must produce. The fragment is searched for
// inside stderr, so it can leave out what varies: "fifo: it is a FIFO" matches whatever folder the
// test's files lie in.
struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;  // "STORE" stands for the witness store
    std::string message;                 // expected on stderr
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// UsageCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.name; }

// Adds the parameter to the fixture through WithParamInterface, not TestWithParam: the latter
// brings its own testing::Test base, which CliTest already has, and the two would clash.
class UsageErrors : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

// Every mistake is told plainly, exits 2, and nothing is connected.
TEST_P(UsageErrors, ExitTwoWithTheMessageAndConnectNothing)
{
    // Comes first because the files below name its port, and lives to the end of the test so that
    // the queue can be asked after the run.
    ConnectionWitness witness;
    // The rates are good, so the tax code of -1 is what is left to complain about.
    cli_test::writeSettings(home / "NoTaxCode.ini", {"DB_PATH=" + witness.store(), "OLDRATE=6", "NEWRATE=7", "TAXCODE=-1"});
    // Serves two kinds of case: as a stores file its column "server" is unknown, and as the
    // argument of revert --run it is an existing file without a run column.
    cli_test::writeBytes(home / "stores.csv", "store,server\r\nWitness," + witness.store() + "\r\n");
    cli_test::writeBytes(home / "open.pw", "s3cret\n");
    // The mode is set outright, since the mode of a newly created file depends on the umask. The
    // expected message quotes 0644, so the exact bits count.
    std::filesystem::permissions(home / "open.pw", std::filesystem::perms(0644));
    cli_test::writeBytes(home / "empty.pw", "\n");
    // Readable by its owner alone, so the complaint is about the empty first line and not about
    // the mode.
    std::filesystem::permissions(home / "empty.pw", std::filesystem::perms(0600));
    cli_test::writeBytes(home / "group.pw", "s3cret\n");
    // Differs from 0600 by the group's read bit alone: reading by the group is enough for a
    // refusal, even when others are shut out.
    std::filesystem::permissions(home / "group.pw", std::filesystem::perms(0640));
    // The first store is fine; the quote opened on line 3 would swallow the rest of the file.
    cli_test::writeBytes(home / "unclosed.csv", "store,database\r\nFirst," + witness.store() + "\r\n\"Second," +
                                                    witness.store() + "\r\nThird," + witness.store() + "\r\n");
    // Each with a good first store: the second breaks the format.
    const std::string first = "store,database\r\nFirst," + witness.store() + "\r\n";
    cli_test::writeBytes(home / "semicolons.csv", first + "Second;" + witness.store() + "\r\n");
    cli_test::writeBytes(home / "short.csv", "store,database,user\r\nFirst," + witness.store() + ",U\r\nSecond," +
                                                 witness.store() + "\r\n");
    // The quote comes near the end of an unquoted field; in the next file the field is quoted
    // properly but an x follows before the comma. The two mistakes have different messages.
    cli_test::writeBytes(home / "strayquote.csv", first + "Second," + witness.store() + "\"x\r\n");
    cli_test::writeBytes(home / "afterquote.csv", first + "\"Second\"x," + witness.store() + "\r\n");
    // With no writer: opening it the usual way waits for one for ever.
    ASSERT_EQ(::mkfifo((home / "fifo").c_str(), 0600), 0);
    // The keys are whole arguments: "FIFO" is replaced, while "--csv=FIFO" would pass through as
    // it stands. A new placeholder in the case table needs an entry here, or the program gets the
    // bare word.
    const std::map<std::string, std::string> placeholders = {{"STORE", witness.store()},
                                                             {"SETTINGS", (home / "NoTaxCode.ini").string()},
                                                             {"STORES", (home / "stores.csv").string()},
                                                             {"UNCLOSED_STORES", (home / "unclosed.csv").string()},
                                                             {"SEMICOLON_STORES", (home / "semicolons.csv").string()},
                                                             {"SHORT_STORES", (home / "short.csv").string()},
                                                             {"STRAY_QUOTE_STORES", (home / "strayquote.csv").string()},
                                                             {"AFTER_QUOTE_STORES", (home / "afterquote.csv").string()},
                                                             {"FIFO", (home / "fifo").string()},
                                                             {"OPEN_PASSWORD_FILE", (home / "open.pw").string()},
                                                             {"GROUP_PASSWORD_FILE", (home / "group.pw").string()},
                                                             {"EMPTY_PASSWORD_FILE", (home / "empty.pw").string()}};
    std::vector<std::string> arguments;
    // Words without an entry, such as options, rates and /dev/zero, go through unchanged.
    for (const std::string& word : GetParam().arguments)
        arguments.push_back(placeholders.count(word) ? placeholders.at(word) : word);

    // The checks after the run are EXPECT, not ASSERT, so one failing case shows at once whether
    // the status, the text or the connection was wrong.
    const auto result = run(arguments);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    // Scripts may read stdout as data, so a refused command must leave it empty.
    EXPECT_EQ(result.out, "");
    // The word stands in two of the password files and in the arguments of two cases, so neither a
    // file's content nor an argument may be quoted back.
    EXPECT_EQ(result.err.find("s3cret"), std::string::npos) << "a password was echoed";
    EXPECT_FALSE(witness.connected());
    // A refused command must not even create the journal folder.
    EXPECT_FALSE(std::filesystem::exists(journals));
}

const std::vector<std::string> kStore = {"--db", "STORE"};

// Takes the first list by value, so it can be extended and returned without touching the caller's.
// In the table the first list mostly carries the mistake and the second the good rates and tax
// code: {"preview", "--stores", "FIFO"} and {"--old", "6", ...} become one command line.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A case should hold one mistake, with the rest of its command line good, so that the message can
// have one cause. That is why most apply cases carry --yes: NoTerminalNoYes shows the refusal that
// its absence brings. 99999999999 is all digits but above 2147483647, so it passes as a number and
// fails as a 32-bit integer. The lambda turns the name of a case into the test's name, so names
// must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrors,
    ::testing::Values(
        UsageCase{"NoCommand", {}, "missing command"},
        UsageCase{"UnknownCommand", {"update", "--db", "STORE"}, "unknown command"},
        UsageCase{"UnknownOption", with({"preview", "--db", "STORE", "--frobnicate"}, {"--old", "6", "--new", "7", "--tax-code", "1"}),
                  "unknown option --frobnicate"},
        UsageCase{"PasswordOption", {"apply", "--db", "STORE", "--old", "6", "--new", "7", "--tax-code", "1", "--password=s3cret"},
                  "there is no password option"},
        UsageCase{"PasswordAsArgument", {"apply", "--db", "STORE", "--old", "6", "--new", "7", "--tax-code", "1", "-p", "s3cret"},
                  "there is no password option"},
        UsageCase{"NegativeRate", {"apply", "--db", "STORE", "--old", "-5", "--new", "7", "--tax-code", "1", "--yes"},
                  "Old rate must be in number"},
        UsageCase{"DecimalRate", {"apply", "--db", "STORE", "--old", "6", "--new", "6.5", "--tax-code", "1", "--yes"},
                  "New rate must be in number"},
        UsageCase{"EmptyRate", {"preview", "--db", "STORE", "--old", " ", "--new", "7", "--tax-code", "1"},
                  "Please input old rate"},
        UsageCase{"RateBeyond32Bits", {"apply", "--db", "STORE", "--old", "99999999999", "--new", "7", "--tax-code", "1", "--yes"},
                  "--old: '99999999999' is not a valid integer value"},
        UsageCase{"TaxCodeZero", {"apply", "--db", "STORE", "--old", "6", "--new", "7", "--tax-code", "0", "--yes"},
                  "--tax-code takes a tax code from 1 to 9"},
        UsageCase{"TaxCodeTen", {"preview", "--db", "STORE", "--old", "6", "--new", "7", "--tax-code", "10"},
                  "--tax-code takes a tax code from 1 to 9"},
        UsageCase{"SettingsSelectNoTaxCode", {"preview", "--settings", "SETTINGS"}, "selects no tax code"},
        UsageCase{"SettingsFileMissing", {"preview", "--settings", "/nonexistent/Update.ini"}, "cannot read the settings file"},
        UsageCase{"NoJobs", {"apply", "--db", "STORE", "--old", "6", "--new", "7", "--tax-code", "1", "--jobs", "0", "--yes"},
                  "--jobs takes a whole number from 1 to 64"},
        UsageCase{"NoDatabase", {"apply", "--old", "6", "--new", "7", "--tax-code", "1", "--yes"}, "no database"},
        UsageCase{"OptionOfAnotherCommand", {"preview", "--db", "STORE", "--old", "6", "--new", "7", "--tax-code", "1", "--report", "r.csv"},
                  "option --report does not go with preview"},
        UsageCase{"StoresFileMissing", with({"preview", "--stores", "/nonexistent/stores.csv"}, {"--old", "6", "--new", "7", "--tax-code", "1"}),
                  "cannot read the stores file /nonexistent/stores.csv"},
        UsageCase{"StoresFileIsAFifo", with({"preview", "--stores", "FIFO"}, {"--old", "6", "--new", "7", "--tax-code", "1"}),
                  "fifo: it is a FIFO, not a regular file"},
        UsageCase{"StoresFileIsADevice", with({"preview", "--stores", "/dev/zero"}, {"--old", "6", "--new", "7", "--tax-code", "1"}),
                  "cannot read the stores file /dev/zero: it is a device, not a regular file"},
        UsageCase{"StoresFileWithAQuoteNeverClosed", with({"apply", "--stores", "UNCLOSED_STORES", "--yes"}, {"--old", "6", "--new", "7", "--tax-code", "1"}),
                  "unclosed.csv, line 3: a quoted field is never closed"},
        UsageCase{"StoresFileRecordWithTheOtherSeparator", with({"apply", "--stores", "SEMICOLON_STORES", "--yes"}, {"--old", "6", "--new", "7", "--tax-code", "1"}),
                  "semicolons.csv, line 3: 1 field, the header has 2 (the header separates its columns by ',', this line holds ';'"},
        UsageCase{"StoresFileRecordShort", with({"apply", "--stores", "SHORT_STORES", "--yes"}, {"--old", "6", "--new", "7", "--tax-code", "1"}),
                  "short.csv, line 3: 2 fields, the header has 3\n"},
        UsageCase{"StoresFileQuoteInsideAField", with({"apply", "--stores", "STRAY_QUOTE_STORES", "--yes"}, {"--old", "6", "--new", "7", "--tax-code", "1"}),
                  "strayquote.csv, line 3: a '\"' inside a field that does not begin with one"},
        UsageCase{"StoresFileTextAfterAClosingQuote", with({"apply", "--stores", "AFTER_QUOTE_STORES", "--yes"}, {"--old", "6", "--new", "7", "--tax-code", "1"}),
                  "afterquote.csv, line 3: text after a closing '\"'"},
        UsageCase{"CsvToAFifoWithNoReader", with({"preview", "--db", "STORE", "--csv", "FIFO"}, {"--old", "6", "--new", "7", "--tax-code", "1"}),
                  "fifo: it is a FIFO that no program reads, not a regular file"},
        UsageCase{"ReportToAFifoWithNoReader", with({"apply", "--db", "STORE", "--report", "FIFO", "--yes"}, {"--old", "6", "--new", "7", "--tax-code", "1"}),
                  "fifo: it is a FIFO that no program reads, not a regular file"},
        UsageCase{"OneValueOptionTwice", with({"apply", "--db", "STORE", "--jobs", "2", "--jobs=3", "--yes"}, {"--old", "6", "--new", "7", "--tax-code", "1"}),
                  "option --jobs given more than once; give it once"},
        UsageCase{"SettingsFileIsAFifo", {"preview", "--settings", "FIFO"}, "fifo: it is a FIFO, not a regular file"},
        UsageCase{"PasswordFileIsAFifo", with({"preview", "--db", "STORE", "--fetch-password", "FIFO"}, {"--old", "6", "--new", "7", "--tax-code", "1"}),
                  "--fetch-password: cannot read the password file"},
        UsageCase{"PasswordFileEmpty", with({"preview", "--db", "STORE", "--fetch-password", "EMPTY_PASSWORD_FILE"}, {"--old", "6", "--new", "7", "--tax-code", "1"}),
                  "holds no password: its first line is empty"},
        UsageCase{"StoresFileWithAnUnknownColumn", with({"apply", "--stores", "STORES", "--yes"}, {"--old", "6", "--new", "7", "--tax-code", "1"}),
                  "unknown column \"server\""},
        UsageCase{"ConnectTimeoutZero", with({"preview", "--db", "STORE", "--connect-timeout", "0"}, {"--old", "6", "--new", "7", "--tax-code", "1"}),
                  "--connect-timeout takes a whole number from 1 to 86400"},
        UsageCase{"StallTimeoutNotANumber", with({"apply", "--db", "STORE", "--stall-timeout", "soon", "--yes"}, {"--old", "6", "--new", "7", "--tax-code", "1"}),
                  "--stall-timeout takes a whole number from 1 to 86400"},
        UsageCase{"PasswordFileOthersMayRead", with({"apply", "--db", "STORE", "--fetch-password", "OPEN_PASSWORD_FILE", "--yes"}, {"--old", "6", "--new", "7", "--tax-code", "1"}),
                  "may be read by others than its owner (mode 0644); let only its owner read it: chmod 600"},
        UsageCase{"PasswordFileItsGroupMayRead", with({"apply", "--db", "STORE", "--fetch-password", "GROUP_PASSWORD_FILE", "--yes"}, {"--old", "6", "--new", "7", "--tax-code", "1"}),
                  "may be read by others than its owner (mode 0640); let only its owner read it: chmod 600"},
        UsageCase{"CsvIntoAFolder", with({"preview", "--db", "STORE", "--csv", "/"}, {"--old", "6", "--new", "7", "--tax-code", "1"}),
                  "--csv: cannot write /: it is a folder"},
        UsageCase{"ReportIntoAFolder", with({"apply", "--db", "STORE", "--report", "/", "--yes"}, {"--old", "6", "--new", "7", "--tax-code", "1"}),
                  "--report: cannot write /: it is a folder"},
        UsageCase{"HistoryCsvWithAFile", {"history", "--csv=history.csv"}, "history --csv takes no value"},
        UsageCase{"NoTerminalNoYes", {"apply", "--db", "STORE", "--old", "6", "--new", "7", "--tax-code", "1"},
                  "refusing to change prices without --yes when not run from a terminal"},
        UsageCase{"RevertWithoutJournal", {"revert", "--yes"}, "revert takes one journal file"},
        UsageCase{"RevertJournalAndRun", {"revert", "pass.csv", "--run", "20261214T200311Z-k3x9qa8m", "--yes"},
                  "revert takes one journal file or --run, not both"},
        UsageCase{"RevertReportWithoutRun", {"revert", "pass.csv", "--report", "r.csv", "--yes"},
                  "--report, --jobs and --stores go with revert --run"},
        UsageCase{"RevertRunNeitherIdNorReport", {"revert", "--run", "last-night", "--yes"},
                  "--run takes a run id"},
        UsageCase{"RevertRunOfAReportThatIsNot", {"revert", "--run", "nosuch.csv", "--yes"},
                  "--run: no such file; --run takes a run id"},
        UsageCase{"RevertRunOfAReportInAFolderThatIsNot", {"revert", "--run", "/nonexistent/night", "--yes"},
                  "--run: no such file; --run takes a run id"},
        UsageCase{"RevertReportInsteadOfRun", {"revert", "--report", "night.csv", "--yes"},
                  "give the report to --run: revert --run FILE"},
        UsageCase{"RevertRunOfAFileThatIsNoReport", {"revert", "--run", "STORES", "--yes"}, "no run column"},
        UsageCase{"RevertRunReportOverItself", {"revert", "--run", "STORES", "--report", "STORES", "--yes"},
                  "--report would replace the report of the run to revert"}),
    [](const auto& info) { return std::string(info.param.name); });

// The rates of the settings file pass the window's checks; a rate there that
// the window would refuse is refused here too, before anything connects.
TEST_F(Usage, SettingsFileRatesGetTheWindowsChecks)
{
    ConnectionWitness witness;
    const auto settings = home / "Update.ini";
    // "6 5" is not a number because of the blank, and the new rate is empty. Both messages are
    // expected from one run, so checking must not stop at the first bad rate.
    cli_test::writeSettings(settings, {"DB_PATH=" + witness.store(), "OLDRATE=6 5", "NEWRATE=", "TAXCODE=0"});
    const auto result = run({"preview", "--settings", settings.string()});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.err.find("Old rate must be in number"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Please input new rate"), std::string::npos) << result.err;
    EXPECT_FALSE(witness.connected());

    // The options override the file's entries.
    const auto overridden = run({"preview", "--settings", settings.string(), "--old", "6", "--new", "99999999999"});
    // Now --old 6 hides the "6 5" of the file, whose message must be gone, and --new fills the
    // empty entry with a value that is too large. The error names --new, the place the value came
    // from.
    EXPECT_EQ(overridden.exitStatus, 2);
    EXPECT_EQ(overridden.err.find("Old rate must be in number"), std::string::npos) << overridden.err;
    EXPECT_NE(overridden.err.find("--new: '99999999999' is not a valid integer value"), std::string::npos) << overridden.err;
    // The check after the first run found the queue empty, so this one speaks for the second run.
    EXPECT_FALSE(witness.connected());
}

TEST_F(Usage, HelpAndVersion)
{
    const auto help = run({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    // A sample of commands, options and headings, not the full text; the wording around them can
    // change freely.
    for (const char* part : {"preview", "apply", "revert", "history", "--jobs", "Exit status", "ISC_PASSWORD"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    // The variable is expected by name, not replaced by its value, so the help reads the same for
    // every user.
    EXPECT_NE(help.out.find("$XDG_DATA_HOME/update-selling-price/journal"), std::string::npos) << help.out;
    const auto version = run({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    // rfind with position 0 can match at the start alone, so this tests a prefix. The blank at its
    // end leaves room for a version without fixing which.
    EXPECT_EQ(version.out.rfind("update-selling-price ", 0), 0u) << version.out;
}

// `COMMAND --help` and `help COMMAND`: that command's usage and the options
// it takes, none it refuses.
TEST_F(Usage, EachCommandHasItsOwnHelp)
{
    // Both lists hold plain substrings of the help text. An option in notTaken must therefore not
    // occur even in a sentence of that help, or as the start of a longer option.
    struct CommandHelp {
        const char* command;
        std::vector<std::string> taken;
        std::vector<std::string> notTaken;
    };
    // The value names count where they are given: preview must show "--csv FILE", while history
    // lists a bare "--csv", which takes no value there.
    const CommandHelp commands[] = {
        {"preview", {"--csv FILE", "--jobs", "--again", "--stores", "--fetch-password"}, {"--report", "--yes"}},
        {"apply", {"--report", "--yes", "--jobs", "--stores"}, {"--csv"}},
        {"revert", {"--yes", "--settings", "--stall-timeout", "--journal-dir", "--run RUN", "--jobs"}, {"--old", "--csv", "--again"}},
        {"history", {"--journal-dir", "--csv", "--settings"}, {"--db", "--yes", "--old"}},
    };
    for (const CommandHelp& c : commands) {
        SCOPED_TRACE(c.command);
        const auto help = run({c.command, "--help"});
        EXPECT_EQ(help.exitStatus, 0) << help.err;
        EXPECT_EQ(help.out.rfind(std::string("Usage: update-selling-price ") + c.command + " ", 0), 0u) << help.out;
        // Looks for the other commands as entries of a list, a new line with two blanks before the
        // name, because their bare names may well occur in the prose. Comparing addresses leaves
        // out the command itself.
        for (const CommandHelp& other : commands)
            if (&other != &c) {
                EXPECT_EQ(help.out.find(std::string("\n  ") + other.command + " "), std::string::npos);
            }
        for (const std::string& option : c.taken) EXPECT_NE(help.out.find(option), std::string::npos) << option;
        for (const std::string& option : c.notTaken) EXPECT_EQ(help.out.find(option), std::string::npos) << option;
        // Both ways of asking must give the same text to the byte, so the checks above hold for
        // "help COMMAND" as well.
        EXPECT_EQ(run({"help", c.command}).out, help.out);
    }
    // A wrong command name after help is a usage error with status 2, not a fall back to the
    // general help with status 0.
    const auto unknown = run({"help", "update"});
    EXPECT_EQ(unknown.exitStatus, 2);
    EXPECT_NE(unknown.err.find("help takes a command"), std::string::npos) << unknown.err;
}

}  // namespace
