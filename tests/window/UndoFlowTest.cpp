// "Undo…" through the window's flow, with a test screen and a real store of
// 151,000 prices: every price of the pass comes back to the bit (a DOUBLE
// PRECISION and a NUMERIC price column), a row edited since is left alone and
// listed, the bar moves while the window keeps answering, a second undo is
// refused, and "Close" stops an undo with nothing changed. Before that, the
// confirmation that names the change and warns with No the default.
#include "TestView.h"
#include "support/EveryRow.h"
#include "support/OtherPass.h"
#include "support/TempDatabase.h"
#include "support/TempFolder.h"
#include "update/CountText.h"
#include "window/WindowFlow.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using test_support::TempDatabase;
using window::Answer;
using window::Control;
using window::Entry;

const Control lockedDuringUndo[] = {Control::DbPath,  Control::Browse,   Control::OldRate,
                                    Control::NewRate, Control::TaxCode,  Control::XjSeries,
                                    Control::Execute, Control::SaveSetting, Control::Undo};

class FlowScreen {
protected:
    void enter(const TempDatabase& db, const std::string& oldRate, const std::string& newRate)
    {
        view.entries[Entry::DbPath] = db.folder().string();
        view.entries[Entry::OldRate] = oldRate;
        view.entries[Entry::NewRate] = newRate;
        view.taxCode = 0;
    }
    bool lockedButClose() const
    {
        for (Control c : lockedDuringUndo)
            if (view.isEnabled(c)) return false;
        return view.isEnabled(Control::Close) && view.keyboardParked && !view.disabledWithKeysFree;
    }
    bool allUnlocked() const
    {
        for (Control c : lockedDuringUndo)
            if (!view.isEnabled(c)) return false;
        return !view.keyboardParked && !view.disabledWithKeysFree;
    }

    TempFolder settings;
    TestView view;
    window::WindowFlow flow{view, settings.path().string()};
};

class WorkedExampleFlowTest : public FlowScreen, public ::testing::Test {};

TEST_F(WorkedExampleFlowTest, NamesTheChangeAndMakesNoTheDefaultWhereItWarns)
{
    TempDatabase db;
    test_support::putWorkedExample(db);
    flow.formCreate();
    struct Case {
        std::string oldRate, newRate;
        Answer defaultButton;
        std::string warning;  // the last line, where one is given
    };
    const Case cases[] = {
        {"6", "7", Answer::Yes, ""},
        {"6", "6", Answer::No, "The old and the new rate are both 6%"},
        {"6", "70", Answer::No, "The new rate differs from the old one by 64 points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newRate);
        enter(db, c.oldRate, c.newRate);
        view.xj = true;
        view.shown.clear();
        view.confirmDefaults.clear();
        view.confirmAnswers = {Answer::No};
        const auto before = db.rows("SELECT M_CODE, M_Price FROM MAS_PLU");
        flow.btnExecuteClick();
        ASSERT_EQ(view.shown.size(), 1u);
        const std::string& text = view.shown[0].text;
        EXPECT_EQ(text.rfind("Are you sure you want to proceed the update ?\nDatabase folder: " + db.folder().string() +
                                 "\nTax code 1, XJ series\n" + c.oldRate + "% -> " + c.newRate + "%",
                             0),
                  0u)
            << text;
        EXPECT_EQ(text.find("\nThe ") != std::string::npos, !c.warning.empty()) << text;
        if (!c.warning.empty()) {
            EXPECT_NE(text.find('\n' + c.warning), std::string::npos) << text;
        }
        EXPECT_EQ(view.confirmDefaults, std::vector<Answer>{c.defaultButton});
        EXPECT_EQ(db.rows("SELECT M_CODE, M_Price FROM MAS_PLU"), before);
    }
}

// "Undo…" checks the folder as "Execute" does, and with no journal of the
// database yet its dialog lists none; nothing is changed or left connected.
TEST_F(WorkedExampleFlowTest, UndoNamesAFolderProblemAndListsNoJournalBeforeAnyPass)
{
    TempDatabase db;
    test_support::putWorkedExample(db);
    flow.formCreate();
    const auto before = db.rows("SELECT M_CODE, M_Price FROM MAS_PLU");
    view.entries[Entry::DbPath] = (settings / "nowhere").string();
    flow.btnUndoClick();
    EXPECT_EQ(view.texts(), std::vector<std::string>{"VURADEZ.GDB not found in mention path"});
    EXPECT_TRUE(view.undoLists.empty());

    view.shown.clear();
    enter(db, "6", "7");
    view.undoChoices = {0};  // nothing to choose: ignored
    flow.btnUndoClick();
    ASSERT_EQ(view.undoLists.size(), 1u);
    EXPECT_TRUE(view.undoLists[0].empty());
    EXPECT_EQ(view.firstLines(), std::vector<std::string>{""}) << "the dialog only";
    EXPECT_EQ(db.rows("SELECT M_CODE, M_Price FROM MAS_PLU"), before);
    EXPECT_FALSE(flow.dbVuraDezter.connected());
    EXPECT_TRUE(allUnlocked());
}

// A store of 151,000 prices of tax code 1: 1,000 departments, 140,000 PLUs
// (whose price column is the parameter) and 10,000 scanned PLUs.
class UndoFlowTest : public FlowScreen, public ::testing::TestWithParam<const char*> {
protected:
    static constexpr std::size_t kPlus = 140000;

    void SetUp() override
    {
        db.execute("DROP TABLE MAS_PLU");
        db.execute(std::string("CREATE TABLE MAS_PLU (M_MENUCODE VARCHAR(10) NOT NULL, M_CODE VARCHAR(20) NOT NULL, "
                               "M_NAME VARCHAR(40), M_Price ") +
                   GetParam() + ", M_PROGRAM VARCHAR(30), PRIMARY KEY (M_MENUCODE, M_CODE))");
        db.execute("GRANT ALL ON MAS_PLU TO PUBLIC");
        // A spread of cents up to 200.00, most of them off the 0.05 step.
        auto price = [](std::size_t i) { return double((i * 7919) % 20000 + 1) / 100; };
        auto fill = [&](const std::string& sql, std::size_t rows, const std::string& prefix, std::size_t from) {
            db.bulkInsert(sql, rows, [&](firebird::PreparedStatement& s, std::size_t i) {
                s.setString(0, prefix + std::to_string(i));
                s.setDouble(1, price(from + i));
            });
        };
        fill("INSERT INTO MAS_DEPARTMENT (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', ?, ?, '00000001')",
             1000, "", 0);
        fill("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', ?, ?, '00000001')", kPlus,
             "P", 1000);
        fill("INSERT INTO MAS_SCAN_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM, M_DEPARTMENT) "
             "VALUES ('01', ?, ?, '01', '5')",
             10000, "S", 1000 + kPlus);
        flow.formCreate();
        enter(db, "6", "7");
    }

    std::vector<std::string> rows() { return test_support::everyRow(db.adminSession()); }

    // Runs "Undo…" choosing the entry `chosen`, answering the question `agree`.
    void undo(std::size_t chosen, Answer agree = Answer::Yes)
    {
        view.shown.clear();
        view.undoLists.clear();
        view.undoChoices = {chosen};
        view.questionAnswers = {agree};
        flow.btnUndoClick();
    }

    TempDatabase db;
};

TEST_P(UndoFlowTest, PutsBackEveryPriceButTheOneEditedSinceAndListsIt)
{
    const std::vector<std::string> original = rows();
    flow.btnExecuteClick();
    const std::vector<std::string> changed = rows();
    // The prices the pass changed, per table (a few already stood where it puts them).
    std::map<std::string, std::int64_t> perTable;
    std::int64_t total = 0;
    for (std::size_t i = 0; i < changed.size(); ++i)
        if (changed[i] != original[i]) {
            ++perTable[changed[i].substr(0, changed[i].find('|'))];
            ++total;
        }
    ASSERT_GT(total, 150000);
    ASSERT_EQ(view.shown.size(), 2u);
    const std::string& result = view.shown[1].text;
    EXPECT_EQ(result.rfind("Update Completed\nMAS_DEPARTMENT: " + update::withThousands(perTable["MAS_DEPARTMENT"]) +
                               " prices changed\nMAS_PLU: " + update::withThousands(perTable["MAS_PLU"]) +
                               " prices changed\nMAS_SCAN_PLU: " + update::withThousands(perTable["MAS_SCAN_PLU"]) +
                               " prices changed\nJournal: pass-",
                           0),
              0u)
        << result;
    EXPECT_NE(result.find(".csv\n\"Undo\u2026\" puts these prices back."), std::string::npos) << result;

    db.execute("UPDATE MAS_PLU SET M_Price = 12.34 WHERE M_CODE = 'P77'");
    const std::vector<std::string> edited = rows();
    db.disconnectAdmin();

    // Watch the screen at every turn of the event loop during the undo.
    std::vector<std::pair<std::string, int>> turns;  // label, bar
    bool lockedThroughout = true;
    view.onEvents = [&] {
        turns.emplace_back(view.tableLabel, view.progress);
        lockedThroughout = lockedThroughout && lockedButClose() && flow.passRunning();
    };
    undo(0);
    view.onEvents = nullptr;

    ASSERT_EQ(view.undoLists.size(), 1u);
    ASSERT_EQ(view.undoLists[0].size(), 1u);
    const journal::UndoEntry pass = view.undoLists[0][0];
    EXPECT_EQ(pass.change, "6% -> 7%, tax code 1");
    EXPECT_EQ(pass.prices, update::withThousands(total));
    EXPECT_EQ(pass.outcome, "applied");
    EXPECT_EQ(pass.program, "window");
    EXPECT_TRUE(pass.undoable);
    ASSERT_EQ(view.shown.size(), 3u);
    EXPECT_EQ(view.shown[1].kind, ShownBox::Question);
    EXPECT_EQ(view.shown[1].text.rfind("Put back " + pass.prices + " prices of ", 0), 0u) << view.shown[1].text;
    const std::string& told = view.shown[2].text;
    EXPECT_EQ(told.rfind("Restored " + update::withThousands(total - 1) + " prices; journal ", 0), 0u) << told;
    EXPECT_NE(told.find("\n1 row was changed since the pass and left as it is now:\nMAS_PLU 01 / P77: "),
              std::string::npos)
        << told;
    EXPECT_NE(told.find(", now 12.34"), std::string::npos) << told;

    // Every price as it was, to the bit, but the one edited since.
    const std::vector<std::string> after = rows();
    ASSERT_EQ(after.size(), original.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < after.size(); ++i)
        if (after[i] != original[i]) {
            ++differ;
            EXPECT_NE(after[i].find("P77"), std::string::npos) << after[i];
            EXPECT_EQ(after[i], edited[i]);
        }
    EXPECT_EQ(differ, 1u);

    // The bar moved through each table while the window answered.
    EXPECT_TRUE(lockedThroughout);
    int pluTurns = 0, lastBar = -1;
    bool rising = true;
    for (const auto& [label, bar] : turns)
        if (label == "MAS_PLU") {
            ++pluTurns;
            rising = rising && bar >= lastBar;
            lastBar = bar;
        }
    EXPECT_GE(pluTurns, 2);
    EXPECT_TRUE(rising);
    EXPECT_GT(lastBar, 0);
    EXPECT_TRUE(allUnlocked());
    EXPECT_EQ(view.progress, 0);
    EXPECT_EQ(view.tableLabel, "");
    EXPECT_FALSE(flow.dbVuraDezter.connected());

    // The pass is reverted now: chosen anyway, it is refused before any question.
    undo(1);
    ASSERT_EQ(view.undoLists.at(0).size(), 2u);
    EXPECT_EQ(view.undoLists[0][0].change, "revert of " + pass.file.filename().string());
    EXPECT_TRUE(view.undoLists[0][0].undoable);
    EXPECT_EQ(view.undoLists[0][1].outcome, "reverted");
    EXPECT_FALSE(view.undoLists[0][1].undoable);
    ASSERT_EQ(view.shown.size(), 2u);
    EXPECT_NE(view.shown[1].text.find(pass.file.filename().string() + " was already reverted on "), std::string::npos)
        << view.shown[1].text;
    EXPECT_EQ(rows(), after);
    db.disconnectAdmin();

    // Undoing the revert, "Close" stops it: nothing changed, then the window closes.
    view.onEvents = [&] {
        if (view.tableLabel == "MAS_PLU") flow.btnCloseClick();
    };
    undo(0);
    view.onEvents = nullptr;
    EXPECT_TRUE(view.closed);
    EXPECT_EQ(view.shown.size(), 2u) << "the dialog and the question only";
    EXPECT_EQ(rows(), after);
    EXPECT_FALSE(flow.dbVuraDezter.connected());
}

INSTANTIATE_TEST_SUITE_P(PriceColumns, UndoFlowTest, ::testing::Values("DOUBLE PRECISION", "NUMERIC(15,2)"),
                         [](const auto& info) { return std::string(info.index == 0 ? "Double" : "Numeric"); });

} // namespace
