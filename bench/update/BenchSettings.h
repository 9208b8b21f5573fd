#pragma once
// The one rate change every variant applies, and what each variant reports.
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace update_bench {

inline constexpr const char* kOldRate = "6";
inline constexpr const char* kNewRate = "7";
inline constexpr const char* kTaxCode = "1";  // chosen in the window as list position 0
inline constexpr int kTaxCodeIndex = 0;
inline constexpr double kRoundValue = 0.05;
inline constexpr const char* kUser = "BVTTOY";

// The tills that sell during a pass: this many sales between them, spread
// evenly over the seconds that the driver puts in this variable (a quiet
// pass's time). One till alone commits only about 500 sales a second with
// forced writes on.
inline constexpr std::size_t kTillSales = 3000;
inline constexpr std::size_t kTills = 3;
inline constexpr const char* kSalesSpreadVariable = "UPDATE_BENCH_SALES_SECONDS";

// What a till selling during the pass went through.
struct TillSales {
    std::int64_t made = 0;        // sales committed, during the pass or just after it
    std::int64_t duringPass = 0;  // of those, committed before the pass had committed
    std::int64_t waited = 0;      // sales that found their row held by the pass
    double longestSeconds = 0;    // the slowest sale, waiting included
};

// What a variant's child process hands back to the driver.
struct RunResult {
    RunResult(std::int64_t rows = 0, double runSeconds = 0) : rowsWalked(rows), seconds(runSeconds) {}

    std::int64_t rowsWalked = 0;  // -1 when the variant cannot tell (the command line)
    double seconds = 0;
    // From the first price written to the commit: how long a till that wants
    // a changed row may have to wait. 0 when not measured.
    double holdSeconds = 0;
    TillSales sales;
    // The child's own high-water mark of resident memory.
    long peakResidentKiB = 0;
};

}  // namespace update_bench
