/*
 * Builds the text of --help and --version from tables and fixed blocks. One table holds usage and
 * description per command, another the options by group, and the full help and the help of a
 * single command are put together from the same pieces. Which options appear for a command is
 * decided by commandTakes, not recorded here. The blocks end with their own newline, so the code
 * that joins them adds only blank lines and the closing sentence.
 */
#include "cli/HelpText.h"

#include "cli/JournalLocation.h"
#include "cli/Messages.h"

#ifndef UPDATE_SELLING_PRICE_VERSION
#error "UPDATE_SELLING_PRICE_VERSION must be defined by the build"
#endif

namespace cli {
namespace {

// One command's entry, found by its `command` value in helpText and printed in table order by
// everyCommand.
struct CommandHelp {
    Command command;
    const char* usage;  // after the program's name
    const char* text;   // what it does
};

// The literals are printed as they stand, so their indentation is the layout on the screen. Text
// starts right after the opening parenthesis and ends with a newline, which keeps the next entry
// on a line of its own. The second form of revert, with --run, sits inside that entry's text
// because an entry has a single usage line; it therefore also appears in `revert --help`.
const CommandHelp kCommandHelp[] = {
    {Command::Preview, "preview [SETTINGS] [--csv FILE|-] [--jobs N] [--again] [LIMITS]",
     R"(      Show what apply would change, computed by the same pass and rolled
      back: rows read, matched and changing per table, a few examples.
      A store where apply would skip the change (already in effect, by its
      journal) is shown as skipped. --csv writes every row that would
      change (table, menu_code, code, price_before, price_after; a first
      column "database" with several stores) to FILE, replaced only once
      every store was previewed, or to stdout with "-".
)"},
    {Command::Apply, "apply [SETTINGS] [--jobs N] [--yes] [--again] [--report FILE] [LIMITS]",
     R"(      Change the prices of each store and write a journal per store, all
      marked with the run's id; a table with the totals ends the run.
      A store that already had this very change (by its journal) is skipped
      unless --again. A store that fails keeps every price it had and the
      others go on.
)"},
    {Command::Revert, "revert JOURNAL [--yes] [--settings FILE | --journal-dir DIR] [LIMITS]",
     R"(      Put back the prices that JOURNAL's pass replaced, exactly. Rows
      changed since are left alone and listed. JOURNAL may be a bare file
      name from the history: with --journal-dir or --settings it is that
      journal folder's, never the current folder's.
  revert --run RUN [--yes] [--jobs N] [--report FILE] [--stores FILE]
         [--settings FILE | --journal-dir DIR] [LIMITS]
      Take back a whole run: every store that run RUN (its id, as history
      and the report show it, or the --report file it wrote) applied and
      that is not reverted yet, each as revert JOURNAL does, each failing
      alone; --stores gives each store its own login again.
)"},
    {Command::History, "history [--journal-dir DIR | --settings FILE] [--csv] [LIMITS]",
     R"(      List the journaled passes, newest first, with their outcome; --csv
      writes them as CSV to stdout.
)"},
};

// `option` is the bare name, without dashes, as commandTakes is asked for it. A name for which it
// answers false for every command would show in the full help but in no command's own. `text` is a
// std::string, not a literal, because the --journal-dir entry is joined at run time.
struct OptionHelp {
    const char* option;  // its long name, for which commands take it
    std::string text;
};

// The heading brings its own colon and newline, and is printed only when at least one option of
// the group is.
struct OptionGroup {
    const char* heading;
    std::vector<OptionHelp> options;
};

// Built anew on each call rather than kept as a constant table, since the default journal folder
// is known only at run time. Groups and options are printed in the order given here.
std::vector<OptionGroup> optionGroups()
{
    return {
        {"SETTINGS (options override the settings file):\n",
         {
             {"settings", R"(      --settings FILE   an Update.ini: DB_PATH, OLDRATE, NEWRATE, TAXCODE,
                        XJCHECK, and the login DB_USER, DB_PASSWORD
)"},
             {"db", R"(      --db DB           a store: a folder holding VURADEZ.GDB, or a
                        connection string host[/port]:file-path; repeatable
)"},
             {"stores", R"(      --stores FILE     stores from a CSV file with the header
                        store,database[,user,password_file] (separated by
                        ',' or, as the header is, by ';'); lines that begin
                        with # are comments; combines with --db
)"},
             {"old", "      --old RATE        the old tax rate, whole percent\n"},
             {"new", "      --new RATE        the new tax rate, whole percent\n"},
             {"tax-code", "      --tax-code N      the tax code to change, 1 to 9\n"},
             {"xj", "      --xj, --no-xj     the tax code is flag 13 (\"XJ series\"), or flag 8\n"},
             {"journal-dir", R"(      --journal-dir DIR where journals are kept (default: "journal" beside
                        the --settings file, else
                        )" + defaultJournalFolderText() + ")\n"},
         }},
        {"LIMITS (every command that connects):\n",
         {
             {"fetch-password", R"(      --fetch-password FILE  the login's password: the first line of FILE
                        (readable by its owner only), or of stdin with "-"
)"},
             {"connect-timeout", R"(      --connect-timeout SECONDS  the longest connecting may take: reaching
                        the server, the login, the wire encryption's set-up
                        and the checks before the pass (default 15)
)"},
             {"stall-timeout", R"(      --stall-timeout SECONDS    a store whose server answers nothing for
                        this long is abandoned, nothing changed (default 60)
)"},
         }},
        {"Other options:\n",
         {
             {"jobs", R"(  -j, --jobs N          preview, apply, revert --run: up to N stores at once
                        (default 1)
)"},
             {"yes", "  -y, --yes             apply, revert: do not ask for confirmation\n"},
             {"again", "      --again           preview, apply: even where this change is in effect\n"},
             {"report", R"(      --report FILE     apply, revert --run: one CSV record per store (store,
                        database, outcome, changed, seconds, journal,
                        message, run)
)"},
             {"help", "  -h, --help            show this help and exit\n"},
             {"version", "  -V, --version         show the version and exit\n"},
         }},
    };
}

// Printed in the full help only, between the usage line and the commands.
constexpr const char* kIntroduction = R"(Recompute the tax-inclusive selling prices of a back-office database
(VURADEZ.GDB) when the sales-tax rate changes: every department, PLU and
scanned PLU of the tax code gets price / old factor, rounded to 0.05,
x new factor. The same pass as the Update Selling Price window, all or
nothing per store, with a journal that can undo it.
)";

// Printed in the full help and in each command's own. It restates in words the order in which a
// login is looked for, so a change to that order has to be repeated here.
constexpr const char* kLogin = R"(Login: DB_USER and DB_PASSWORD of the --settings file; without one,
ISC_USER and ISC_PASSWORD from the environment; else user BVTTOY with an
empty password. --fetch-password gives the password instead; a stores file
may give a store its own user and password file. There is no password option.
)";

// Left out of a single command's help, which goes from the login straight to the exit statuses.
constexpr const char* kRunning = R"(apply and revert ask before they change anything when run from a terminal;
otherwise they need --yes. Progress goes to stderr, results to stdout;
not on a terminal, each progress line begins with the local time.
Ctrl-C stops every store that has not committed, with nothing changed
there; a second Ctrl-C ends the program at once.
)";

// These numbers are plain text, not taken from the ExitStatus enum: a status added or changed
// there must be changed here by hand.
constexpr const char* kExitStatus = R"(Exit status:
  0  done: every store previewed or applied, every row restored
  1  failed: a store failed (the others went ahead), a revert was refused
     or failed, the confirmation was declined; history: a pending pass
     could not be checked
  2  usage: bad options, rates, settings or stores file; nothing was
     connected
  3  revert: done, but some rows had changed since and were left alone
  4  preview, apply: none failed, but some stores were left alone (the
     change in effect, being made right now, made by another pass
     meanwhile, or on some prices only);
     revert: every price already held its old value
130  interrupted (Ctrl-C, SIGTERM): the table says what each store did
)";

// The options `command` takes, by group; every option for Command::None.
std::string optionsText(Command command)
{
    std::string text;
    for (const OptionGroup& group : optionGroups()) {
        // Lines are gathered per group first, so that a group with nothing for this command leaves
        // no heading behind.
        std::string lines;
        for (const OptionHelp& option : group.options)
            if (command == Command::None || commandTakes(command, option.option)) lines += option.text;
        // The newline in front puts a blank line before each group, the first one included;
        // callers therefore add none before the options.
        if (!lines.empty()) text += "\n" + std::string(group.heading) + lines;
    }
    return text;
}

std::string everyCommand()
{
    // The literals cannot be added to each other with +, so the chain starts from a std::string.
    std::string text = std::string("Usage: ") + kProgramName + " COMMAND [OPTION]...\n" + kIntroduction +
                       "\nCommands:\n";
    // The two spaces line the usage up with the second usage line inside the revert text.
    for (const CommandHelp& help : kCommandHelp) text += std::string("  ") + help.usage + "\n" + help.text;
    // Command::None asks optionsText for the whole list, without consulting commandTakes.
    return text + optionsText(Command::None) + "\n" + kLogin + "\n" + kRunning + "\n" + kExitStatus + "\nSee " +
           kProgramName + "(1) for more.\n";
}

}  // namespace

std::string helpText(Command command)
{
    if (command == Command::None) return everyCommand();
    // Stays empty for a command that has no entry in kCommandHelp: its help would then begin with
    // the options, without a usage line. A new command needs its entry there.
    std::string text;
    for (const CommandHelp& help : kCommandHelp)
        if (help.command == command) text = std::string("Usage: ") + kProgramName + " " + help.usage + "\n" + help.text;
    // Points back to the full help, since the introduction and the notes on running are not
    // repeated here.
    return text + optionsText(command) + "\n" + kLogin + "\n" + kExitStatus + "\nSee " + kProgramName +
           " --help for every command, and " + kProgramName + "(1).\n";
}

// The version macro has to expand to a string, not a bare number, to be joined here; the build
// fails earlier when it is not defined at all.
std::string versionText() { return std::string(kProgramName) + " " + UPDATE_SELLING_PRICE_VERSION + "\n"; }

}  // namespace cli
