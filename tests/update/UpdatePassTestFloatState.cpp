// A pass stores the same prices, to the bit, whatever floating-point state
// its thread was left in: 53-bit precision (a thread Windows starts), upward
// rounding of the x87 or the SSE unit (a library loaded into the process),
// denormals flushed. The embedded engine's own conversions of the new prices
// run in the pass's thread, under the same state. The thread gets its state
// back afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "UpdatePassTestFixture.h"
#include "support/FloatState.h"

namespace {

using test_support::FloatState;

// Departments, PLUs and scanned PLUs of one tax code, their prices a spread
// of cents up to 200.00.
void fillTables(test_support::TempDatabase& db)
{
    auto price = [](std::size_t i) { return double((i * 7919) % 20000 + 1) / 100; };
    db.bulkInsert("INSERT INTO MAS_DEPARTMENT (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', ?, ?, '00000001')",
                  50, [&](firebird::PreparedStatement& s, std::size_t i) {
                      s.setString(0, std::to_string(i + 1));
                      s.setDouble(1, price(i));
                  });
    db.bulkInsert("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', ?, ?, '00000001')",
                  3000, [&](firebird::PreparedStatement& s, std::size_t i) {
                      s.setString(0, "P" + std::to_string(i));
                      s.setDouble(1, price(i + 50));
                  });
    db.bulkInsert("INSERT INTO MAS_SCAN_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM, M_DEPARTMENT) "
                  "VALUES ('01', ?, ?, '00', '5')",
                  1000, [&](firebird::PreparedStatement& s, std::size_t i) {
                      s.setString(0, "S" + std::to_string(i));
                      s.setDouble(1, price(i + 3050));
                  });
}

struct PassRun {
    std::vector<std::string> rows;  // every row afterwards, prices to the bit
    FloatState stateAfter{};
};

// Connects to the database and passes over it (19 % -> 7 %) in the calling
// thread, as it is.
FloatState passOver(test_support::TempDatabase& db)
{
    firebird::DatabaseSession session;
    pass_test::RecordingObserver observer;
    session.connect(db.connectionParams());
    if (update::runUpdatePass(session, {{19, 7, "1"}}, observer) != update::PassOutcome::Completed)
        throw std::runtime_error("the pass did not complete");
    return test_support::currentFloatState();
}

// A fresh database, filled, then passed over in a new thread that first
// takes `state`, or in this thread as it is.
PassRun passWith(const FloatState* state)
{
    test_support::TempDatabase db;
    fillTables(db);
    PassRun run;
    if (state) {
        std::exception_ptr failure;
        std::thread([&] {
            test_support::setFloatState(*state);
            try {
                run.stateAfter = passOver(db);
            } catch (...) {
                failure = std::current_exception();
            }
        }).join();
        if (failure) std::rethrow_exception(failure);
    } else {
        run.stateAfter = passOver(db);
    }
    run.rows = test_support::everyRow(db.adminSession());
    return run;
}

// The prices of a pass in a thread of the normal state, once per program.
const PassRun& normalPass()
{
    static const PassRun normal = passWith(&test_support::normalFloatState);
    return normal;
}

void expectNormalPrices(const PassRun& run)
{
    const PassRun& normal = normalPass();
    ASSERT_EQ(run.rows.size(), normal.rows.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < run.rows.size(); ++i)
        if (run.rows[i] != normal.rows[i] && ++differing <= 3)
            ADD_FAILURE() << run.rows[i] << "\n  instead of " << normal.rows[i];
    EXPECT_EQ(differing, 0u) << "of " << run.rows.size() << " rows";
}

struct Skew {
    const char* name;
    FloatState state;
};

void PrintTo(const Skew& skew, std::ostream* os) { *os << skew.name; }

class PassFloatState : public ::testing::TestWithParam<Skew> {};

TEST_P(PassFloatState, StoresTheNormalPricesAndGivesTheThreadItsStateBack)
{
    const Skew& skew = GetParam();
    const PassRun run = passWith(&skew.state);
    expectNormalPrices(run);
    EXPECT_EQ(run.stateAfter.x87ControlWord, skew.state.x87ControlWord);
    EXPECT_EQ(run.stateAfter.mxcsr & 0xFFC0, skew.state.mxcsr & 0xFFC0);
}

const Skew skews[] = {
    {"X87With53BitPrecision", {0x027F, 0x1F80}},
    {"X87RoundingUpward", {0x0B7F, 0x1F80}},
    {"SseRoundingUpward", {0x037F, 0x5F80}},
    {"SseRoundingDownwardAndFlushingDenormals", {0x037F, 0xBFC0}},
    {"AllAtOnce", {0x0A7F, 0x5F80}},
};

INSTANTIATE_TEST_SUITE_P(Skewed, PassFloatState, ::testing::ValuesIn(skews),
                         [](const ::testing::TestParamInfo<Skew>& info) { return info.param.name; });

// The main thread as the process started: the build runs this once more with
// a library preloaded that rounds upward before main (UpwardRoundingPreload.cpp)
// and says so in EXPECTED_START_STATE ("0B7F:5F80").
TEST(PassFloatStateOfTheProcess, StoresTheNormalPrices)
{
    const FloatState start = test_support::currentFloatState();
    if (const char* expected = std::getenv("EXPECTED_START_STATE")) {
        char shown[16];
        std::snprintf(shown, sizeof shown, "%04X:%04X", start.x87ControlWord, start.mxcsr & 0xFFC0);
        ASSERT_STREQ(shown, expected) << "the preloaded library did not take";
    }
    const PassRun run = passWith(nullptr);
    expectNormalPrices(run);
    EXPECT_EQ(run.stateAfter.x87ControlWord, start.x87ControlWord);
}

} // namespace
