#pragma once
// The one rate change every variant applies, and what each variant reports.
#include <cstdint>
#include <filesystem>

namespace update_bench {

inline constexpr const char* kOldRate = "6";
inline constexpr const char* kNewRate = "7";
inline constexpr const char* kTaxCode = "1";  // chosen in the window as list position 0
inline constexpr int kTaxCodeIndex = 0;
inline constexpr double kRoundValue = 0.05;
inline constexpr const char* kUser = "BVTTOY";

// What a variant's child process hands back to the driver.
struct RunResult {
    std::int64_t rowsWalked = 0;
    double seconds = 0;
};

}  // namespace update_bench
