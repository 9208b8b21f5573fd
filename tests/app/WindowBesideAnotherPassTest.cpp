// The window's pass while another pass of the same change runs on the same
// database from its own journal folder (another back-office PC, or the
// command line's apply), in process: every price ends changed once, and the
// window tells the operator what it found, not "Update Completed" alone.
//
// A till holds the last row in the write order, so the other pass has written
// every other row and waits there; the window reads its view before the till
// lets go, which it does as soon as the window starts writing.
#include "LabelWatcher.h"
#include "ScriptedDialogs.h"
#include "app/Update_TaxRate_SPrice.h"
#include "firebird/DatabaseAddress.h"
#include "journal/Journal.h"
#include "journal/JournaledPass.h"
#include "support/TempDatabase.h"
#include "support/TempFolder.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using test_support::TempDatabase;

// Tax code 1; tells when every row before the held one is written.
class OtherPass : public update::PassObserver {
public:
    explicit OtherPass(int rowsBeforeTheHeldOne) : rowsBeforeTheHeldOne_(rowsBeforeTheHeldOne) {}

    void phaseStarted(update::PassPhase phase) override { writing_ = phase == update::PassPhase::Writing; }
    void tableStarted(const std::string&) override {}
    void rowCountKnown(std::int64_t) override {}
    void rowDone() override
    {
        if (writing_ && ++written_ == rowsBeforeTheHeldOne_) reached();
    }
    std::string chosenTaxCode() override { return "1"; }

    void reached()
    {
        std::lock_guard lock(mutex_);
        waiting_ = true;
        changed_.notify_all();
    }
    bool awaitHeldRow()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return waiting_; });
    }

private:
    int rowsBeforeTheHeldOne_;
    int written_ = 0;
    bool writing_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool waiting_ = false;
};

class WindowBesideAnotherPassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.execute("INSERT INTO MAS_DEPARTMENT (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', '5', 2.12, '00000001')");
        db.execute("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', '1001', 10.60, '00000001')");
        db.execute("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', '1002', 5.00, '00000001')");
        db.execute("INSERT INTO MAS_SCAN_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM, M_DEPARTMENT) "
                   "VALUES ('01', '4000000000001', 1.06, '00', '005')");
        window = std::make_unique<Tfrm_Vorn>(QString::fromStdString(settings.path().string()), &dialogs);
        window->edDBPath->setText(QString::fromStdString(db.folder().string()));
        window->edOldRate->setText("6");
        window->edNewRate->setText("7");
        window->cboTaxCode->setCurrentIndex(0);
    }

    std::vector<std::vector<std::string>> prices()
    {
        auto all = db.rows("SELECT M_CODE, M_Price FROM MAS_DEPARTMENT");
        for (const char* table : {"MAS_PLU", "MAS_SCAN_PLU"}) {
            auto more = db.rows(std::string("SELECT M_CODE, M_Price FROM ") + table + " ORDER BY M_CODE");
            all.insert(all.end(), more.begin(), more.end());
        }
        return all;
    }

    // The other pass, from start to end, on a thread of its own.
    void runOtherPass(OtherPass& observer)
    {
        try {
            other.connect(db.connectionParams());
            journal::JournalInfo header;
            header.database = db.path().string();
            header.databaseId = firebird::databaseIdentity(other, header.database);
            header.user = "BVTTOY";
            header.taxCode = "1";
            header.oldRate = 6;
            header.newRate = 7;
            otherReport = journal::runJournaledPass(other, otherRows, {"6", "7"}, observer, otherJournals.path(), header);
        } catch (const std::exception& e) {
            otherFailure = e.what();
            observer.reached();
        }
    }

    TempDatabase db;
    TempFolder settings, otherJournals;
    ScriptedDialogs dialogs;
    std::unique_ptr<Tfrm_Vorn> window;
    firebird::DatabaseSession other;
    firebird::Query otherRows{other};
    update::PassReport otherReport;
    std::string otherFailure;
};

TEST_F(WindowBesideAnotherPassTest, TheWindowSaysTheChangeWasMadeAndChangesEachPriceOnce)
{
    struct Case {
        const char* name;
        bool rowOnlyTheWindowSees;  // committed after the other pass's view was taken
        QString shown;
    };
    const Case cases[] = {
        {"whole change", false,
         "These prices already had this change, made by another update (4 prices). Nothing was changed."},
        {"all but one row", true,
         "Update Completed\n1 price changed; 4 already had this change, made by another update"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.execute("DELETE FROM MAS_PLU WHERE M_CODE = '1003'");
        db.execute("UPDATE MAS_DEPARTMENT SET M_Price = 2.12");
        db.execute("UPDATE MAS_PLU SET M_Price = 10.60 WHERE M_CODE = '1001'");
        db.execute("UPDATE MAS_PLU SET M_Price = 5.00 WHERE M_CODE = '1002'");
        db.execute("UPDATE MAS_SCAN_PLU SET M_Price = 1.06");
        dialogs.shown.clear();

        firebird::DatabaseSession till;
        till.connect(db.connectionParams());
        till.startTransaction({false, 30});
        firebird::Query(till).runStatement("UPDATE MAS_SCAN_PLU SET M_NAME = 'ON SALE'");

        OtherPass observer(3);
        std::thread otherPass([&] { runOtherPass(observer); });
        ASSERT_TRUE(observer.awaitHeldRow());
        if (c.rowOnlyTheWindowSees)
            db.execute("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', '1003', 10.60, '00000001')");

        // Once the window writes, its view was read: the till lets go.
        LabelWatcher writing(window->lblTable, 4, [&] { till.rollback(); });
        window->btnExecute->click();
        otherPass.join();
        ASSERT_EQ(otherFailure, "");
        EXPECT_EQ(writing.seen(), 6);

        ASSERT_EQ(dialogs.shown.size(), 2u);
        EXPECT_EQ(dialogs.shown[1], (ShownBox{ShownBox::Information, c.shown}));
        std::vector<std::vector<std::string>> expected = {
            {"5", "2.14"}, {"1001", "10.7"}, {"1002", "5.029"}, {"4000000000001", "1.07"}};
        if (c.rowOnlyTheWindowSees) expected.insert(expected.begin() + 3, {"1003", "10.7"});
        EXPECT_EQ(prices(), expected);
        EXPECT_EQ(otherReport.changed(), 4);
        other.disconnect();
    }
}

}  // namespace
