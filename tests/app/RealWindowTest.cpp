// The real window on a virtual X server, driven through X as an operator's
// mouse would (xdotool): while the update of a store large enough to take
// seconds runs, the operator turns the tax-code list with the wheel, clicks
// "XJ series" and presses "Save Setting", then presses Return, Space, Tab
// and Space: only "Close" is enabled then, and no key may reach it. The
// update makes the confirmed change to every price, its journal records that
// change, and nothing is saved or changed in the entries meanwhile.
#include "RealWindow.h"
#include "ScriptedDialogs.h"
#include "app/Update_TaxRate_SPrice.h"
#include "journal/JournalFolder.h"
#include "settings/Settings.h"
#include "support/TempDatabase.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

using test_support::TempDatabase;

constexpr int kPlus = 400000;  // PLUs; half of them under tax code 1

// Mouse and key input that reaches the window while its pass runs.
class InputDuringPass : public QObject {
public:
    explicit InputDuringPass(Tfrm_Vorn& window) : window_(window) { window.windowHandle()->installEventFilter(this); }
    int wheels = 0;
    int presses = 0;
    int keys = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (window_.passRunning()) {
            if (event->type() == QEvent::Wheel) ++wheels;
            if (event->type() == QEvent::MouseButtonPress) ++presses;
            if (event->type() == QEvent::KeyPress) ++keys;
        }
        return false;
    }

private:
    Tfrm_Vorn& window_;
};

QString at(QWidget* widget)
{
    const QPoint p = widget->mapToGlobal(widget->rect().center());
    return QString::number(p.x()) + " " + QString::number(p.y());
}

TEST(RealWindow, EntriesHoldStillWhileALongUpdateRuns)
{
    TempDatabase db;
    // Tax code 1 at character 8 (and 2 at 13) for even codes, the other way
    // round for odd ones; three prices in turn.
    db.execute("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < " + std::to_string(kPlus) +
               ") DO BEGIN INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', "
               "CAST(:i AS VARCHAR(20)), CASE MOD(:i, 3) WHEN 0 THEN 10.60 WHEN 1 THEN 5.00 ELSE 1.06 END, "
               "CASE MOD(:i, 2) WHEN 0 THEN '0000000100002' ELSE '0000000200001' END); i = i + 1; END END");
    TempFolder settings;
    settings.write("Update.ini", "[VORN]\r\nDB_PATH=" + db.folder().string() +
                                     "\r\nOLDRATE=6\r\nNEWRATE=7\r\nTAXCODE=0\r\nXJCHECK=0\r\n");
    ScriptedDialogs dialogs;
    Tfrm_Vorn window(QString::fromStdString(settings.path().string()), &dialogs);
    ASSERT_TRUE(real_window::showAndWaitUntilExposed(window));
    // The keyboard's input goes to the window.
    window.activateWindow();
    QElapsedTimer activating;
    activating.start();
    while (!window.isActiveWindow() && activating.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(window.isActiveWindow());

    // Once the PLUs are being read: two turns of the wheel down the list,
    // a click on "XJ series", a click on "Save Setting"; then the keys.
    InputDuringPass input(window);
    QProcess operatorHand;
    QTimer watch;
    bool started = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (window.lblTable->text() != "MAS_PLU" || started) return;
        started = true;
        watch.stop();
        operatorHand.start("xdotool", QStringList() << "mousemove" << "--sync" << at(window.cboTaxCode).split(' ')
                                                    << "click" << "5" << "sleep" << "0.1" << "click" << "5"
                                                    << "mousemove" << "--sync" << at(window.chkXJ).split(' ')
                                                    << "click" << "1" << "mousemove" << "--sync"
                                                    << at(window.Button1).split(' ') << "click" << "1"
                                                    << "key" << "Return" << "key" << "space" << "key" << "Tab"
                                                    << "key" << "space");
    });
    watch.start(0);
    QElapsedTimer pass;
    pass.start();
    window.btnExecute->click();
    std::fprintf(stderr, "the update took %.2f s\n", double(pass.elapsed()) / 1000);
    ASSERT_TRUE(started) << "the PLUs were never read";
    ASSERT_TRUE(operatorHand.state() == QProcess::NotRunning || operatorHand.waitForFinished(10000));
    ASSERT_EQ(operatorHand.exitCode(), 0) << operatorHand.readAllStandardError().toStdString();
    // The input came while the pass ran (else the store is too small to show anything).
    EXPECT_GE(input.wheels, 2);
    EXPECT_GE(input.presses, 2);
    EXPECT_GE(input.keys, 4);

    EXPECT_EQ(dialogs.firstLines().join(" | ").toStdString(), "Are you sure you want to proceed the update ? | Update Completed");
    EXPECT_EQ(window.cboTaxCode->currentIndex(), 0);
    EXPECT_FALSE(window.chkXJ->isChecked());
    const settings::Entries saved = settings::Settings((settings / "Update.ini").string()).read();
    EXPECT_EQ(saved.taxCodeIndex, 0);
    EXPECT_FALSE(saved.xjSeries);

    // Every price: tax code 1's changed from 6 % to 7 %, the rest as it was.
    const std::map<std::string, std::string> newPrice = {{"10.6", "10.7"}, {"5", "5.029"}, {"1.06", "1.07"}};
    std::map<std::vector<std::string>, int> expected;
    const char* const stored[] = {"10.6", "5", "1.06"};
    for (int i = 0; i < kPlus; ++i) {
        const std::string before = stored[i % 3];
        ++expected[{i % 2 == 0 ? newPrice.at(before) : before, i % 2 == 0 ? "1" : "2"}];
    }
    std::map<std::vector<std::string>, int> found;
    for (const auto& row : db.rows("SELECT M_Price, SUBSTRING(M_PROGRAM FROM 8 FOR 1), COUNT(*) FROM MAS_PLU "
                                   "GROUP BY 1, 2"))
        found[{row[0], row[1]}] = std::stoi(row[2]);
    EXPECT_EQ(found, expected);

    const auto journals = journal::listJournals(settings / "journal").journals;
    ASSERT_EQ(journals.size(), 1u);
    const journal::Journal journal = journal::readJournal(journals[0].file);
    EXPECT_EQ(journal.info.state, journal::JournalState::Committed);
    EXPECT_EQ(journal.info.change.taxCode, "1");
    EXPECT_FALSE(journal.info.change.xjSeries);
    EXPECT_EQ(journal.info.changedRows, (journal::CountPerTable{0, kPlus / 2, 0}));
    int wrong = 0;
    for (const journal::JournalRow& row : journal.rows) {
        const auto it = newPrice.find(row.before);
        if (row.table != "MAS_PLU" || std::stoi(row.code) % 2 != 0 || it == newPrice.end() || it->second != row.after)
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(journal.rows.size(), std::size_t(kPlus / 2));
}

} // namespace
