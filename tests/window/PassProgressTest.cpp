// The window's side of the update pass, driven directly (no database): what
// the label and the bar show for each table, and how often the window's
// events are handled while rows run.
#include "TestView.h"
#include "window/PassProgress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class PassProgressTest : public ::testing::Test {
protected:
    TestView view;
    int barMaximum = 100;
    window::PassProgress progress{view, barMaximum, nullptr};
};

TEST_F(PassProgressTest, LabelIsShownAsEachTableStartsAndTheBarEndsFull)
{
    struct Table {
        const char* name;
        int rows;
        int barMaximum;  // an empty table leaves the previous table's
    };
    const Table tables[] = {{"MAS_DEPARTMENT", 3, 3}, {"MAS_PLU", 0, 3}, {"MAS_SCAN_PLU", 5000, 5000}};
    for (const Table& table : tables) {
        SCOPED_TRACE(table.name);
        progress.tableStarted(table.name);
        // The events are handled with the name already set: it is on screen.
        ASSERT_FALSE(view.labelAtTurn.empty());
        EXPECT_EQ(view.labelAtTurn.back(), table.name);
        EXPECT_EQ(view.progress, 0);
        if (table.rows > 0) progress.rowCountKnown(table.rows);
        for (int row = 0; row < table.rows; ++row) progress.rowDone();
        EXPECT_EQ(view.progressMaximum, table.barMaximum);
        EXPECT_EQ(view.progress, table.rows > 0 ? table.barMaximum : 0);
    }
}

TEST_F(PassProgressTest, EventsWaitForATimeSliceNotForEveryRow)
{
    constexpr int rows = 100000;  // well under a slice each way
    progress.tableStarted("MAS_PLU");
    progress.rowCountKnown(rows);
    view.turnsAt.clear();
    for (int row = 0; row < rows; ++row) progress.rowDone();
    EXPECT_LT(view.turnsAt.size(), 100u);
    EXPECT_EQ(view.progress, rows);
}

TEST_F(PassProgressTest, EventsAreHandledWithinATenthOfASecondThroughoutSlowRows)
{
    constexpr int rows = 300;
    constexpr auto rowTakes = milliseconds(1);
    progress.tableStarted("MAS_SCAN_PLU");
    progress.rowCountKnown(rows);
    view.turnsAt.clear();
    const Clock::time_point start = Clock::now();
    for (int row = 0; row < rows; ++row) {
        const Clock::time_point rowEnds = Clock::now() + rowTakes;
        while (Clock::now() < rowEnds) {
        }
        progress.rowDone();
    }
    const Clock::time_point end = Clock::now();

    ASSERT_FALSE(view.turnsAt.empty());
    std::vector<Clock::time_point> moments{start};
    moments.insert(moments.end(), view.turnsAt.begin(), view.turnsAt.end());
    moments.push_back(end);
    for (std::size_t i = 1; i < moments.size(); ++i)
        EXPECT_LE(moments[i] - moments[i - 1], milliseconds(100)) << "turn " << i;
    EXPECT_LT(view.turnsAt.size(), std::size_t(rows / 4));  // a slice spans many such rows
    EXPECT_EQ(view.progress, rows);
}

} // namespace
