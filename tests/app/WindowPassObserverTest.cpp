// The window's side of the update pass, driven directly (no database): what
// the label and the bar show for each table, and how often the window's
// events are handled while rows run.
#include "ScriptedDialogs.h"
#include "app/Update_TaxRate_SPrice.h"
#include "app/WindowPassObserver.h"
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Posts itself an event and posts it again each time it is handled: each
// turn of the event loop handles it once, so its log counts the turns.
class EventLoopTurns : public QObject {
public:
    EventLoopTurns() { post(); }
    std::vector<Clock::time_point> handledAt;

protected:
    void customEvent(QEvent*) override
    {
        handledAt.push_back(Clock::now());
        post();
    }

private:
    void post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
};

// The label's text each time it is painted.
class PaintedTexts : public QObject {
public:
    explicit PaintedTexts(QLabel* label) { label->installEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) texts << static_cast<QLabel*>(watched)->text();
        return false;
    }
};

class WindowPassObserverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.show();
        QCoreApplication::processEvents();
    }

    TempFolder settings;
    ScriptedDialogs dialogs;
    Tfrm_Vorn window{QString::fromStdString(settings.path().string()), &dialogs};
    WindowPassObserver observer{window};
};

TEST_F(WindowPassObserverTest, LabelIsPaintedAsEachTableStartsAndTheBarEndsFull)
{
    struct Table {
        const char* name;
        int rows;
        int barMaximum;  // an empty table leaves the previous table's
    };
    const Table tables[] = {{"MAS_DEPARTMENT", 3, 3}, {"MAS_PLU", 0, 3}, {"MAS_SCAN_PLU", 5000, 5000}};
    PaintedTexts painted(window.lblTable);
    for (const Table& table : tables) {
        SCOPED_TRACE(table.name);
        observer.tableStarted(table.name);
        ASSERT_FALSE(painted.texts.isEmpty());
        EXPECT_EQ(painted.texts.last(), table.name);
        EXPECT_EQ(window.ProgressBar1->value(), 0);
        if (table.rows > 0) observer.rowCountKnown(table.rows);
        for (int row = 0; row < table.rows; ++row) observer.rowDone();
        EXPECT_EQ(window.ProgressBar1->maximum(), table.barMaximum);
        EXPECT_EQ(window.ProgressBar1->value(), table.rows > 0 ? table.barMaximum : 0);
    }
}

TEST_F(WindowPassObserverTest, EventsWaitForATimeSliceNotForEveryRow)
{
    constexpr int rows = 100000;  // well under a slice each way
    observer.tableStarted("MAS_PLU");
    observer.rowCountKnown(rows);
    EventLoopTurns turns;
    for (int row = 0; row < rows; ++row) observer.rowDone();
    EXPECT_LT(turns.handledAt.size(), 100u);
    EXPECT_EQ(window.ProgressBar1->value(), rows);
}

TEST_F(WindowPassObserverTest, EventsAreHandledWithinATenthOfASecondThroughoutSlowRows)
{
    constexpr int rows = 300;
    constexpr auto rowTakes = milliseconds(1);
    observer.tableStarted("MAS_SCAN_PLU");
    observer.rowCountKnown(rows);
    EventLoopTurns turns;
    const Clock::time_point start = Clock::now();
    for (int row = 0; row < rows; ++row) {
        const Clock::time_point rowEnds = Clock::now() + rowTakes;
        while (Clock::now() < rowEnds) {
        }
        observer.rowDone();
    }
    const Clock::time_point end = Clock::now();

    ASSERT_FALSE(turns.handledAt.empty());
    std::vector<Clock::time_point> moments{start};
    moments.insert(moments.end(), turns.handledAt.begin(), turns.handledAt.end());
    moments.push_back(end);
    for (std::size_t i = 1; i < moments.size(); ++i)
        EXPECT_LE(moments[i] - moments[i - 1], milliseconds(100)) << "turn " << i;
    EXPECT_LT(turns.handledAt.size(), std::size_t(rows / 4));  // a slice spans many such rows
    EXPECT_EQ(window.ProgressBar1->value(), rows);
}

} // namespace
