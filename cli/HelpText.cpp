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
  preview [SETTINGS] [--csv FILE|-]
      Show what apply would change, computed by the same pass and rolled
      back: rows read, matched and changing per table, a few examples.
      --csv writes every row that would change (table, menu_code, code,
      price_before, price_after; a first column "database" with several
      stores) to FILE, or to stdout with "-".
  apply [SETTINGS] [--jobs N] [--yes] [--again] [--journal-dir DIR]
      Change the prices of each store and write a journal per store.
      A store that already had this very change (by its journal) is skipped
      unless --again. A store that fails keeps every price it had.
  revert JOURNAL [--yes] [--settings FILE]
      Put back the prices that JOURNAL's pass replaced, exactly. Rows
      changed since are left alone and listed. JOURNAL may be a file name
      from the history.
  history [--journal-dir DIR | --settings FILE]
      List the journaled passes, newest first, with their outcome.

SETTINGS (options override the settings file):
      --settings FILE   an Update.ini: DB_PATH, OLDRATE, NEWRATE, TAXCODE,
                        XJCHECK, and the login DB_USER, DB_PASSWORD
      --db DB           a store: a folder holding VURADEZ.GDB, or a
                        connection string host[/port]:file-path; repeatable
      --old RATE        the old tax rate, whole percent
      --new RATE        the new tax rate, whole percent
      --tax-code N      the tax code to change, 1 to 9
      --xj, --no-xj     the tax code is flag 13 ("XJ series"), or flag 8

Other options:
      --csv FILE|-      preview: write the rows that would change as CSV
  -j, --jobs N          apply: work on up to N stores at once (default 1)
  -y, --yes             apply, revert: do not ask for confirmation
      --again           apply: even where this change was applied before
      --journal-dir DIR where journals are kept (default: "journal" beside
                        the --settings file, else
                        $XDG_DATA_HOME/update-selling-price/journal)
  -h, --help            show this help and exit
  -V, --version         show the version and exit

Login: DB_USER and DB_PASSWORD of the --settings file; without one,
ISC_USER and ISC_PASSWORD from the environment; else user BVTTOY with an
empty password. There is no password option.

apply and revert ask before they change anything when run from a terminal;
otherwise they need --yes. Progress goes to stderr, results to stdout.

Exit status:
  0  done: every store previewed or applied, every row restored
  1  failed: a store failed (the others went ahead), a revert was refused
     or failed, the confirmation was declined; history: a journal was
     unreadable or a pending pass could not be checked
  2  usage: bad options, rates or settings; nothing was connected
  3  revert: done, but some rows had changed since and were left alone
  4  apply: none failed, but some stores already had the change

See update-selling-price(1) for more.
)";
}

std::string versionText() { return std::string(kProgramName) + " " + UPDATE_SELLING_PRICE_VERSION + "\n"; }

}  // namespace cli
