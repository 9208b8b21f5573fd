// The texts the window shows before and after a pass: the change named in
// the confirmation, with its warnings and the safe default, and the result
// with its counts, its journal and the way back.
#include "window/ConfirmationText.h"
#include "window/ResultText.h"

#include <gtest/gtest.h>

namespace {

// The first line of every expected confirmation; each case adds the folder, tax code and rates,
// then a warning where one is due.
const std::string kQuestion = "Are you sure you want to proceed the update ?\n";

TEST(WindowText, TheConfirmationNamesTheChangeAndWarnsWithNoTheDefault)
{
    struct Case {
        // Filled in the order folder, tax code, XJ series, old rate, new rate; the rates are text
        // as typed, so a case can hold an entry that is no rate.
        window::ChangeEntries entries;
        std::string text;
        bool noIsDefault;
    };
    // Spaces around an entry are dropped but its digits stay as typed: " 06 " is shown as "06%".
    // The cases also bracket the warning on distance: 6 to 11 is 5 points and passes, 12 to 6 is 6
    // points and warns, so a fall counts like a rise. Equal rates have a warning of their own. An
    // empty, fractional or oversized rate gives no warning and leaves Yes the default.
    const Case cases[] = {
        {{"/srv/store", "1", false, "6", "7"}, kQuestion + "Database folder: /srv/store\nTax code 1\n6% -> 7%", false},
        {{" C:\\Données\\Db ", "3", true, " 06 ", "11"},
         kQuestion + "Database folder: C:\\Données\\Db\nTax code 3, XJ series\n06% -> 11%", false},
        {{"/srv/store", "1", false, "6", "6"},
         kQuestion + "Database folder: /srv/store\nTax code 1\n6% -> 6%\nThe old and the new rate are both 6%: the "
                     "prices are still recomputed, and every price that is not on the 0.05 step will change.",
         true},
        {{"/srv/store", "2", false, "6", "70"},
         kQuestion + "Database folder: /srv/store\nTax code 2\n6% -> 70%\nThe new rate differs from the old one by "
                     "64 points (6% -> 70%): check that it is the rate meant.",
         true},
        {{"/srv/store", "1", false, "12", "6"},
         kQuestion + "Database folder: /srv/store\nTax code 1\n12% -> 6%\nThe new rate differs from the old one by "
                     "6 points (12% -> 6%): check that it is the rate meant.",
         true},
        // Entries that are no rate yet: validation speaks after the question.
        {{"", "", false, "6.5", ""}, kQuestion + "Database folder: \nNo tax code\n6.5% -> %", false},
        {{"/srv/store", "1", false, "6", "99999999999"},
         kQuestion + "Database folder: /srv/store\nTax code 1\n6% -> 99999999999%", false},
    };
    for (const Case& c : cases) {
        const window::Confirmation confirmation = window::confirmationOf(c.entries);
        EXPECT_EQ(confirmation.text, c.text);
        // The expected text is added to the message because a bare true/false mismatch would not
        // tell which case failed.
        EXPECT_EQ(confirmation.noIsDefault, c.noIsDefault) << c.text;
    }
}

// Builds a report from one changed count per table, in the order the result lists them:
// departments, PLUs, scanned PLUs.
update::PassReport reportOf(std::int64_t departments, std::int64_t plus, std::int64_t scanned, std::int64_t found,
                            update::PassOutcome outcome = update::PassOutcome::Completed)
{
    update::PassReport report;
    report.outcome = outcome;
    report.tables[0].changed = departments;
    report.tables[1].changed = plus;
    report.tables[2].changed = scanned;
    // Prices found already changed are booked on the PLU table alone; the expected texts give them
    // as one figure without a table name.
    report.tables[1].alreadyChanged = found;
    return report;
}

TEST(WindowText, TheResultCountsEachTableAndNamesTheJournalAndTheWayBack)
{
    const std::string journal = "pass-20261214-210311-042-4242.csv";
    const std::string undo = "\n\"Undo\u2026\" puts these prices back.";
    struct Case {
        update::PassReport report;
        std::string text;
    };
    // Only a count of 1 takes the singular: "1 price", but "0 prices". The line on another update
    // appears when some prices were found already changed, the undo line when at least one price
    // was changed. With the AlreadyChanged outcome a single sentence replaces the table counts,
    // and the journal is left out although its name is passed.
    const Case cases[] = {
        {reportOf(3, 75048, 1, 0),
         "Update Completed\nMAS_DEPARTMENT: 3 prices changed\nMAS_PLU: 75,048 prices changed\nMAS_SCAN_PLU: 1 price "
         "changed\nJournal: " + journal + undo},
        {reportOf(0, 1, 0, 4),
         "Update Completed\nMAS_DEPARTMENT: 0 prices changed\nMAS_PLU: 1 price changed\nMAS_SCAN_PLU: 0 prices "
         "changed\n4 prices already had this change, made by another update\nJournal: " + journal + undo},
        // Nothing matched: nothing to take back.
        {reportOf(0, 0, 0, 0),
         "Update Completed\nMAS_DEPARTMENT: 0 prices changed\nMAS_PLU: 0 prices changed\nMAS_SCAN_PLU: 0 prices "
         "changed\nJournal: " + journal},
        {reportOf(0, 0, 0, 1234, update::PassOutcome::AlreadyChanged),
         "These prices already had this change, made by another update (1,234 prices). Nothing was changed."},
    };
    for (const Case& c : cases) EXPECT_EQ(window::resultText(c.report, journal), c.text);
}

}  // namespace
