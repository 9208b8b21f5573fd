#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "UpdatePassTestFixture.h"
#include "pricing/Errors.h"
#include "support/PassMoments.h"

namespace {

using pass_test::ItemRow;
using update::PassOutcome;
using update::UpdateStatementError;

// Every table has matching rows, so a failure late in the pass comes after
// departments, PLUs and a scanned PLU were already rewritten in it.
class UpdatePassAllOrNothingTest : public pass_test::UpdatePassTest {
protected:
    void SetUp() override
    {
        const ItemRow rows[] = {
            {"MAS_DEPARTMENT", "01", "5", "10.60", "0000000100002"},
            {"MAS_PLU", "01", "1001", "10.60", "00000001"},
            {"MAS_PLU", "01", "1002", "5.00", "00000001"},
            {"MAS_SCAN_PLU", "01", "S1", "5.00", "01", "5"},
            {"MAS_SCAN_PLU", "01", "S2", "10.60", "02", "5"},
        };
        for (const ItemRow& row : rows)
            insert(row);
    }

    // The pass must fail with exactly this message and leave everything as
    // it was, the session connected and out of any transaction.
    template <typename Failure>
    void expectFailureChangingNothing(const std::string& message, bool exactMessage = true)
    {
        const std::vector<std::string> before = allRows();
        try {
            run();
            ADD_FAILURE() << "the pass did not fail";
        } catch (const Failure& e) {
            if (exactMessage)
                EXPECT_EQ(std::string(e.what()), message);
            else
                EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
        EXPECT_EQ(allRows(), before);
        EXPECT_TRUE(session.connected());
        EXPECT_FALSE(session.inTransaction());
    }
};

struct ConversionCase {
    const char* name;
    const char* change;  // SQL run on the fixture first, or nullptr
    const char* message;
};

void PrintTo(const ConversionCase& c, std::ostream* out) { *out << c.name; }

class UpdatePassConversionTest : public UpdatePassAllOrNothingTest,
                                 public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(UpdatePassConversionTest, FailsWithTheConversionMessageAndChangesNothing)
{
    const ConversionCase& c = GetParam();
    if (c.change)
        db.execute(c.change);
    expectFailureChangingNothing<pricing::ConversionError>(c.message);
}

const ConversionCase kConversionCases[] = {
    // The last scanned PLU, which needs no department (character 2 is "2").
    {"EmptyDepartment", "UPDATE MAS_SCAN_PLU SET M_DEPARTMENT = '' WHERE M_CODE = 'S2'",
     "The department code of MAS_SCAN_PLU, menu code 01, code S2 is not a number: '' is not a valid integer value"},
    {"NullDepartment", "UPDATE MAS_SCAN_PLU SET M_DEPARTMENT = NULL WHERE M_CODE = 'S2'",
     "The department code of MAS_SCAN_PLU, menu code 01, code S2 is not a number: '' is not a valid integer value"},
    {"DepartmentWithTrailingBlank", "UPDATE MAS_SCAN_PLU SET M_DEPARTMENT = '5 ' WHERE M_CODE = 'S2'",
     "The department code of MAS_SCAN_PLU, menu code 01, code S2 is not a number: '5 ' is not a valid integer "
     "value"},
};

INSTANTIATE_TEST_SUITE_P(Cases, UpdatePassConversionTest, ::testing::ValuesIn(kConversionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdatePassAllOrNothingTest, FailingUpdateStatementRollsBackEveryTable)
{
    db.execute("CREATE EXCEPTION PRICE_LOCKED 'The price of 1002 is locked'");
    db.execute("CREATE TRIGGER MAS_PLU_LOCK FOR MAS_PLU BEFORE UPDATE AS "
               "BEGIN IF (NEW.M_CODE = '1002') THEN EXCEPTION PRICE_LOCKED; END");
    db.execute("GRANT USAGE ON EXCEPTION PRICE_LOCKED TO TRIGGER MAS_PLU_LOCK");
    expectFailureChangingNothing<UpdateStatementError>("The price of 1002 is locked", false);
}

// A trigger that alters the price as it is stored: the engine did not store
// what the pass planned, and the pass says so, whatever the way of writing.
std::string wayName(const ::testing::TestParamInfo<update::WriteWay>& info)
{
    switch (info.param) {
    case update::WriteWay::PerRow: return "PerRow";
    case update::WriteWay::Counted: return "Counted";
    case update::WriteWay::Typed: return "Typed";
    case update::WriteWay::Packed: return "Packed";
    }
    return "Unknown";
}

class UpdatePassStoredOtherwiseTest : public UpdatePassAllOrNothingTest,
                                      public ::testing::WithParamInterface<update::WriteWay> {};

TEST_P(UpdatePassStoredOtherwiseTest, FailsThePassChangingNothing)
{
    db.execute("CREATE TRIGGER MAS_PLU_NUDGE FOR MAS_PLU BEFORE UPDATE AS "
               "BEGIN IF (NEW.M_CODE = '1002') THEN NEW.M_Price = NEW.M_Price + 0.01; END");
    settings.writeWay = GetParam();
    expectFailureChangingNothing<update::StoredOtherwise>(
        "The database stored 5.039 for MAS_PLU, menu code 01, code 1002 where 5.029 was to be stored (a trigger or "
        "a rule of the database changes prices); nothing was changed.");
}

INSTANTIATE_TEST_SUITE_P(Ways, UpdatePassStoredOtherwiseTest,
                         ::testing::Values(update::WriteWay::PerRow, update::WriteWay::Typed,
                                           update::WriteWay::Packed),
                         wayName);

// A select that fails is a database failure, not a failed price update.
TEST_F(UpdatePassAllOrNothingTest, MissingColumnFailsThePassChangingNothing)
{
    db.execute("ALTER TABLE MAS_SCAN_PLU DROP M_DEPARTMENT");
    expectFailureChangingNothing<firebird::DatabaseError>("M_DEPARTMENT", false);
}

TEST_F(UpdatePassAllOrNothingTest, RowHeldByAnotherConnectionFailsThePassWithinTheWait)
{
    firebird::DatabaseSession other;
    other.connect(db.connectionParams());
    other.startTransaction();
    firebird::Query holder(other);
    holder.runStatement("UPDATE MAS_PLU SET M_NAME = 'held' WHERE M_CODE = '1002'");

    settings.lockTimeoutSeconds = 1;
    expectFailureChangingNothing<UpdateStatementError>("update conflicts with concurrent update", false);

    // Once the other connection lets go, the same session runs the pass.
    other.rollback();
    ASSERT_EQ(run(), PassOutcome::Completed);
    EXPECT_EQ(storedPrice("MAS_PLU", "01", "1002"), 5.029);
    EXPECT_EQ(storedPrice("MAS_SCAN_PLU", "01", "S1"), 5.029);
}

// A stop in either phase leaves every price as it was: after the first table
// was read, and after the first block was written (its rows then held by the
// pass's transaction, so a pass that committed on a stop would show here).
TEST_F(UpdatePassAllOrNothingTest, StopWhileReadingOrWritingChangesNothing)
{
    firebird::DatabaseSession other;
    other.connect(db.connectionParams());
    // True when the pass holds the department row, written but not committed.
    auto departmentHeld = [&] {
        return test_support::rowHeld(other, "UPDATE MAS_DEPARTMENT SET M_NAME = 'x' WHERE M_CODE = '5'");
    };
    struct Case {
        const char* name;
        update::PassPhase phase;
        std::string eventSeen;  // in that phase
    };
    const Case cases[] = {
        {"after the first table was read", update::PassPhase::Reading, "table MAS_PLU"},
        {"after the first block was written", update::PassPhase::Writing, "done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> before = allRows();
        observer.events.clear();
        bool stopped = false;
        observer.stopWhen = [&] {
            const auto phaseBegan =
                std::find(observer.events.begin(), observer.events.end(),
                          c.phase == update::PassPhase::Reading ? "reading" : "writing");
            if (stopped || observer.phase != c.phase ||
                std::find(phaseBegan, observer.events.end(), c.eventSeen) == observer.events.end())
                return stopped;
            if (c.phase == update::PassPhase::Writing) {
                EXPECT_TRUE(departmentHeld()) << "nothing written yet";
            }
            return stopped = true;
        };
        EXPECT_EQ(run(), PassOutcome::Stopped);
        EXPECT_TRUE(stopped);
        EXPECT_EQ(allRows(), before);
        EXPECT_FALSE(session.inTransaction());
        EXPECT_FALSE(departmentHeld());
    }
}

TEST_F(UpdatePassAllOrNothingTest, StopAfterTheFirstRowChangesNothing)
{
    const std::vector<std::string> before = allRows();
    observer.stopAfterRows = 1;
    EXPECT_EQ(run(), PassOutcome::Stopped);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"reading", "table MAS_DEPARTMENT", "rows 1", "done"}));
    EXPECT_EQ(allRows(), before);
    EXPECT_FALSE(session.inTransaction());
}

}  // namespace
