// Another program changes thousands of the pass's rows between its read and
// its writing (a price list imported, a revert from elsewhere): in every way
// of writing each row meets the rule a single changed row meets, and the rows
// are still written in their order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UpdatePassTestFixture.h"

namespace {

using update::WriteWay;

class CodesInOrder : public update::PassRecorder {
public:
    void priceChanged(const update::PriceChange& change) override { codes.push_back(std::stoi(change.code)); }
    std::vector<int> codes;
};

class ChangeBeforeWriting : public pass_test::RecordingObserver {
public:
    std::function<void()> change;
    void phaseStarted(update::PassPhase started) override
    {
        RecordingObserver::phaseStarted(started);
        if (started == update::PassPhase::Writing) change();
    }
};

class MassChangeTest : public pass_test::UpdatePassTest, public ::testing::WithParamInterface<WriteWay> {};

// More rows than a typed block or a look-up statement takes.
constexpr int kRows = 2600;

TEST_P(MassChangeTest, EveryChangedRowMeetsItsRuleAndRowsKeepTheirOrder)
{
    db.bulkInsert("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', ?, 10.60, '00000001')",
                  kRows, [](firebird::PreparedStatement& insert, std::size_t i) {
                      insert.setString(0, std::to_string(100000 + i));
                  });
    firebird::DatabaseSession other;
    other.connect(db.connectionParams());
    ChangeBeforeWriting observer;
    // Committed after the pass read the rows and before it writes them:
    // i % 5 == 0 holds the new price already (another pass of this change),
    // 1 a new price, 2 a new price and another tax code (no longer the
    // pass's), 3 is gone, 4 is as it was read.
    observer.change = [&] {
        firebird::Query change(other);
        other.startTransaction();
        change.runStatement("UPDATE MAS_PLU SET M_Price = 10.7 WHERE MOD(CAST(M_CODE AS INTEGER), 5) = 0");
        change.runStatement("UPDATE MAS_PLU SET M_Price = 21.20 WHERE MOD(CAST(M_CODE AS INTEGER), 5) = 1");
        change.runStatement(
            "UPDATE MAS_PLU SET M_Price = 21.20, M_PROGRAM = '00000002' WHERE MOD(CAST(M_CODE AS INTEGER), 5) = 2");
        change.runStatement("DELETE FROM MAS_PLU WHERE MOD(CAST(M_CODE AS INTEGER), 5) = 3");
        other.commit();
    };
    settings.writeWay = GetParam();
    session.connect(db.connectionParams());
    CodesInOrder recorder;
    const update::PassReport report = update::runUpdatePass(session, settings, observer, recorder);

    ASSERT_EQ(report.outcome, update::PassOutcome::Completed);
    const char* expected[] = {"10.7", "21.4", "21.20", nullptr, "10.7"};
    std::vector<int> changed;
    for (int i = 0; i < kRows; ++i) {
        const int code = 100000 + i;
        const char* price = expected[code % 5];
        if (!price) {
            EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM MAS_PLU WHERE M_CODE = '" + std::to_string(code) + "'"), "0");
            continue;
        }
        ASSERT_EQ(storedPrice("MAS_PLU", "01", std::to_string(code)), pass_test::literalValue(price)) << code;
        if (code % 5 == 1 || code % 5 == 4) changed.push_back(code);
    }
    EXPECT_EQ(recorder.codes, changed);  // journaled as written: in the order read
    EXPECT_EQ(report.tables[1].changed, static_cast<std::int64_t>(changed.size()));
    EXPECT_EQ(report.tables[1].alreadyChanged, kRows / 5);
}

INSTANTIATE_TEST_SUITE_P(Ways, MassChangeTest, ::testing::Values(WriteWay::PerRow, WriteWay::Counted, WriteWay::Typed,
                                                                     WriteWay::Packed),
                         pass_test::wayName);

}  // namespace
