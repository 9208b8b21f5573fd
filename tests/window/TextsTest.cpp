// The texts the window derives: its boxes' caption, a failure's wording, the
// repeat question.
#include "journal/Journal.h"
#include "window/ProgramTitle.h"
#include "window/RepeatQuestion.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The title is the file name without its folder, with "/" and "\" both ending a folder, cut at the
// first dot, then lowercased after a capital: "/x/ABC.d.e" gives "Abc".
TEST(ProgramTitle, DerivedFromTheProgramFileName)
{
    EXPECT_EQ(window::programTitle("/opt/vorn/Update_TaxRate_SPrice_Vorn"), "Update_taxrate_sprice_vorn");
    EXPECT_EQ(window::programTitle("C:\\Vorn\\Update_TaxRate_SPrice_Vorn.exe"), "Update_taxrate_sprice_vorn");
    EXPECT_EQ(window::programTitle("/x/ABC.d.e"), "Abc");
    EXPECT_EQ(window::failureText("Unable to write to /x/Update.ini"), "Unable to write to /x/Update.ini.");
    EXPECT_EQ(window::failureText("Done."), "Done.");
    EXPECT_EQ(window::failureText("Stop!"), "Stop!");
    // The literal is split before the last "e" because a hex escape takes every hex digit that
    // follows: "\xA9e" would be read as one escape, too large for a char.
    EXPECT_EQ(window::failureText("Donn\xC3\xA9" "e"), "Donn\xC3\xA9" "e.");
}

TEST(RepeatQuestionText, CountsWithThousandsAndNamesTheChange)
{
    EXPECT_EQ(window::withThousands(0), "0");
    EXPECT_EQ(window::withThousands(999), "999");
    EXPECT_EQ(window::withThousands(1234), "1,234");
    EXPECT_EQ(window::withThousands(1234567), "1,234,567");
    EXPECT_EQ(window::withThousands(-1234), "-1,234");
    // INT64_MIN has no positive counterpart in 64 signed bits, so plain negation before grouping
    // the digits would overflow.
    EXPECT_EQ(window::withThousands(INT64_MIN), "-9,223,372,036,854,775,808");
    journal::JournalInfo applied;
    applied.change = {6, 7, "1"};
    applied.changedRows = {0, 1234, 0};
    applied.committedAt = "2026-12-14T21:03:11+00:00";
    // The expected date goes through displayTime as well, so this pins the wording around the
    // date, not its format.
    EXPECT_EQ(window::repeatQuestion(applied), "These prices were already changed from 6% to 7% for tax code 1 on " +
                                                   journal::displayTime(applied.committedAt) +
                                                   " (1,234 prices). Change them again?");
}

} // namespace
