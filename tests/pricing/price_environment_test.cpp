// Prices must not depend on the floating-point state of the thread that
// computes them: a thread Windows starts itself has 53-bit precision, and a
// library loaded into the process may leave upward rounding or flush-to-zero
// behind. Under a PriceEnvironment every such thread computes the prices of
// the process's normal state, to the bit, and gets its own state back.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "pricing/PriceEnvironment.h"
#include "pricing/SellingPrice.h"
#include "support/FloatState.h"

namespace {

using test_support::currentFloatState;
using test_support::FloatState;
using test_support::setFloatState;

// The bits of the tax factors of 0-100 % and of new prices from 0.01 to
// 100.00 under rate changes between 0 and 30 %.
std::vector<std::uint64_t> priceGrid()
{
    std::vector<std::uint64_t> bits;
    for (std::int32_t rate = 0; rate <= 100; ++rate) bits.push_back(std::bit_cast<std::uint64_t>(pricing::taxFactor(rate)));
    for (std::int32_t oldRate = 0; oldRate <= 30; oldRate += 3)
        for (std::int32_t newRate = 0; newRate <= 30; newRate += 5)
            for (int cents = 1; cents <= 10000; cents += 7)
                bits.push_back(std::bit_cast<std::uint64_t>(pricing::newSellingPrice(
                    cents / 100.0, pricing::taxFactor(oldRate), pricing::taxFactor(newRate), 0.05)));
    return bits;
}

std::size_t differing(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
    return count;
}

struct Skew {
    const char* name;
    FloatState state;
    const char* problem;   // what priceEnvironmentProblem names
    bool changesPrices;    // unguarded, some prices of the grid come out different
                           // (the price arithmetic is x87's; SSE rounds the engine's conversions)
};

void PrintTo(const Skew& skew, std::ostream* os) { *os << skew.name; }

const Skew skews[] = {
    {"X87With53BitPrecision", {0x027F, 0x1F80}, "x87 control word 0x027F (53-bit precision, rounding to nearest)",
     true},
    {"X87RoundingUpward", {0x0B7F, 0x1F80}, "x87 control word 0x0B7F (64-bit precision, rounding upward)", true},
    {"X87RoundingTowardZero", {0x0F7F, 0x1F80}, "x87 control word 0x0F7F (64-bit precision, rounding toward zero)",
     true},
    {"SseRoundingUpward", {0x037F, 0x5F80}, "SSE control 0x5F80 (rounding upward)", false},
    {"BothUpwardAnd53Bit", {0x0A7F, 0x5F80},
     "x87 control word 0x0A7F (53-bit precision, rounding upward); SSE control 0x5F80 (rounding upward)", true},
    {"SseFlushingDenormals", {0x037F, 0x9FC0}, "SSE control 0x9FC0 (rounding to nearest, flush to zero, denormals are zero)",
     false},
    {"X87ExceptionsUnmasked", {0x0372, 0x1F80},
     "x87 control word 0x0372 (64-bit precision, rounding to nearest, exceptions unmasked)", false},
};

// Runs `work` in a new thread that first takes `state`.
template <typename Work> void inThreadWithState(const FloatState& state, Work work)
{
    std::thread([&] {
        setFloatState(state);
        work();
    }).join();
}

class PriceEnvironmentTest : public ::testing::TestWithParam<Skew> {
protected:
    // The main thread keeps the process's normal state (environment_test checks it).
    static void SetUpTestSuite() { normalPrices = new std::vector<std::uint64_t>(priceGrid()); }
    static void TearDownTestSuite() { delete normalPrices; }
    static std::vector<std::uint64_t>* normalPrices;
};
std::vector<std::uint64_t>* PriceEnvironmentTest::normalPrices = nullptr;

TEST_P(PriceEnvironmentTest, GivesTheNormalPricesAndTheThreadItsStateBack)
{
    const Skew& skew = GetParam();
    std::vector<std::uint64_t> guarded, unguarded;
    FloatState after{};
    std::string problemBefore, problemInside;
    inThreadWithState(skew.state, [&] {
        problemBefore = pricing::priceEnvironmentProblem();
        unguarded = priceGrid();
        setFloatState(skew.state);  // the grid left status flags behind
        {
            pricing::PriceEnvironment exact;
            problemInside = pricing::priceEnvironmentProblem();
            guarded = priceGrid();
        }
        after = currentFloatState();
    });

    EXPECT_EQ(problemBefore, skew.problem);
    EXPECT_EQ(problemInside, "");
    EXPECT_EQ(differing(guarded, *normalPrices), 0u) << "of " << guarded.size();
    // Else this state could not show a missing guard.
    if (skew.changesPrices) {
        EXPECT_GT(differing(unguarded, *normalPrices), 0u);
    }
    EXPECT_EQ(after.x87ControlWord, skew.state.x87ControlWord);
    EXPECT_EQ(after.mxcsr, skew.state.mxcsr) << "status flags included";
}

INSTANTIATE_TEST_SUITE_P(Skewed, PriceEnvironmentTest, ::testing::ValuesIn(skews),
                         [](const ::testing::TestParamInfo<Skew>& info) { return info.param.name; });

TEST(PriceEnvironment, NestsAndHasNothingToSayAboutTheNormalState)
{
    const FloatState before = currentFloatState();
    EXPECT_EQ(pricing::priceEnvironmentProblem(), "");
    {
        pricing::PriceEnvironment outer;
        {
            pricing::PriceEnvironment inner;
        }
        EXPECT_EQ(pricing::priceEnvironmentProblem(), "");
    }
    const FloatState after = currentFloatState();
    EXPECT_EQ(after.x87ControlWord, before.x87ControlWord);
    EXPECT_EQ(after.mxcsr & 0xFFC0, before.mxcsr & 0xFFC0);
}

// A library loaded while prices are computed (the window handles its events
// during a pass) may change the state; setting it again undoes that.
TEST(PriceEnvironment, ReapplyUndoesWhatForeignCodeChanged)
{
    std::vector<std::uint64_t> prices;
    FloatState after{};
    inThreadWithState(test_support::normalFloatState, [&] {
        {
            pricing::PriceEnvironment exact;
            setFloatState({0x0A7F, 0x5F80});
            pricing::PriceEnvironment::reapply();
            prices = priceGrid();
        }
        after = currentFloatState();
    });
    EXPECT_EQ(prices, priceGrid());  // the main thread keeps the normal state
    EXPECT_EQ(after.x87ControlWord, test_support::normalFloatState.x87ControlWord);
}

#ifdef _WIN32
// What the guard is for: a thread of CreateThread (as thread pools, toolkits
// and DLLs start them) begins with 53-bit precision on x64 Windows.
TEST(PriceEnvironment, ThreadOfCreateThreadComputesTheNormalPrices)
{
    struct Run {
        std::uint16_t startControlWord = 0;
        std::vector<std::uint64_t> prices;
    } run;
    auto body = [](void* arg) -> DWORD {
        auto& r = *static_cast<Run*>(arg);
        r.startControlWord = currentFloatState().x87ControlWord;
        pricing::PriceEnvironment exact;
        r.prices = priceGrid();
        return 0;
    };
    HANDLE thread = ::CreateThread(nullptr, 0, body, &run, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
    EXPECT_EQ(run.startControlWord, 0x027F);
    EXPECT_EQ(run.prices, priceGrid());
}
#endif

}  // namespace
