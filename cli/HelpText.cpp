#include "cli/HelpText.h"

#include "cli/Messages.h"

#ifndef UPDATE_SELLING_PRICE_VERSION
#error "UPDATE_SELLING_PRICE_VERSION must be defined by the build"
#endif

namespace cli {

std::string helpText()
{
    return R"(Usage: update-selling-price COMMAND [OPTION]...
Recompute the tax-inclusive selling prices of a back-office database
(VURADEZ.GDB) when the sales-tax rate changes: every department, PLU and
scanned PLU of the tax code gets price / old factor, rounded to 0.05,
x new factor. The same pass as the Update Selling Price window, all or
nothing per store, with a journal that can undo it.

Commands:
  preview [SETTINGS] [--csv FILE|-] [--jobs N] [--again] [LIMITS]
      Show what apply would change, computed by the same pass and rolled
      back: rows read, matched and changing per table, a few examples.
      A store where apply would skip the change (already in effect, by its
      journal) is shown as skipped. --csv writes every row that would
      change (table, menu_code, code, price_before, price_after; a first
      column "database" with several stores) to FILE, replaced only once
      every store was previewed, or to stdout with "-".
  apply [SETTINGS] [--jobs N] [--yes] [--again] [--report FILE] [LIMITS]
      Change the prices of each store and write a journal per store, all
      marked with the run's id; a table with the totals ends the run.
      A store that already had this very change (by its journal) is skipped
      unless --again. A store that fails keeps every price it had and the
      others go on.
  revert JOURNAL [--yes] [--settings FILE | --journal-dir DIR] [LIMITS]
      Put back the prices that JOURNAL's pass replaced, exactly. Rows
      changed since are left alone and listed. JOURNAL may be a file name
      from the history, looked for in the journal folder.
  revert --run RUN [--yes] [--jobs N] [--report FILE] [--stores FILE]
         [--settings FILE | --journal-dir DIR] [LIMITS]
      Take back a whole run: every store that run RUN (its id, as history
      and the report show it, or the --report file it wrote) applied and
      that is not reverted yet, each as revert JOURNAL does, each failing
      alone; --stores gives each store its own login again.
  history [--journal-dir DIR | --settings FILE] [--csv] [LIMITS]
      List the journaled passes, newest first, with their outcome; --csv
      writes them as CSV to stdout.

SETTINGS (options override the settings file):
      --settings FILE   an Update.ini: DB_PATH, OLDRATE, NEWRATE, TAXCODE,
                        XJCHECK, and the login DB_USER, DB_PASSWORD
      --db DB           a store: a folder holding VURADEZ.GDB, or a
                        connection string host[/port]:file-path; repeatable
      --stores FILE     stores from a CSV file with the header
                        store,database[,user,password_file]; lines that
                        begin with # are comments; combines with --db
      --old RATE        the old tax rate, whole percent
      --new RATE        the new tax rate, whole percent
      --tax-code N      the tax code to change, 1 to 9
      --xj, --no-xj     the tax code is flag 13 ("XJ series"), or flag 8
      --journal-dir DIR where journals are kept (default: "journal" beside
                        the --settings file, else
                        $XDG_DATA_HOME/update-selling-price/journal)

LIMITS (every command that connects):
      --fetch-password FILE  the login's password: the first line of FILE
                        (readable by its owner only), or of stdin with "-"
      --connect-timeout SECONDS  the longest a server may take to answer
                        the connection (default 15)
      --stall-timeout SECONDS    a store whose server answers nothing for
                        this long is abandoned, nothing changed (default 60)

Other options:
  -j, --jobs N          preview, apply, revert --run: up to N stores at once
                        (default 1)
  -y, --yes             apply, revert: do not ask for confirmation
      --again           preview, apply: even where this change is in effect
      --report FILE     apply, revert --run: one CSV record per store (store,
                        database, outcome, changed, seconds, journal,
                        message, run)
  -h, --help            show this help and exit
  -V, --version         show the version and exit

Login: DB_USER and DB_PASSWORD of the --settings file; without one,
ISC_USER and ISC_PASSWORD from the environment; else user BVTTOY with an
empty password. --fetch-password gives the password instead; a stores file
may give a store its own user and password file. There is no password option.

apply and revert ask before they change anything when run from a terminal;
otherwise they need --yes. Progress goes to stderr, results to stdout;
not on a terminal, each progress line begins with the local time.
Ctrl-C stops every store that has not committed, with nothing changed
there; a second Ctrl-C ends the program at once.

Exit status:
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

See update-selling-price(1) for more.
)";
}

std::string versionText() { return std::string(kProgramName) + " " + UPDATE_SELLING_PRICE_VERSION + "\n"; }

}  // namespace cli
