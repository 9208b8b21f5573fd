#pragma once
// A believable back office, the same on every call: 1,000 departments,
// 100,000 PLUs and 50,000 scanned PLUs, about half of them under the chosen
// tax code, a third of the scanned PLUs deferring to their department.
#include <array>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {
class TempDatabase;
}

namespace update_bench {

struct ItemRow {
    std::string menuCode;
    std::string code;
    std::string name;
    std::int64_t cents = 0;  // price in hundredths; 0 for an open-price item
    std::string program;     // flag characters
    std::string department;  // scanned PLUs only, sometimes zero-padded
};

struct Dataset {
    // In the order the pass walks them: departments, PLUs, scanned PLUs.
    std::array<std::vector<ItemRow>, 3> tables;
};

// Smaller, for a quick try of the benchmark itself, or larger (up to ten
// times), to see what grows with the store: this share (in percent) of the
// PLUs and scanned PLUs; unset, all of them.
inline constexpr const char* kRowsPercentVariable = "UPDATE_BENCH_ROWS_PERCENT";
// That share, 100 when unset (children inherit it); the targets hold for 100 only.
inline std::size_t rowsPercent()
{
    const char* text = std::getenv(kRowsPercentVariable);
    const long percent = text ? std::atol(text) : 100;
    return percent > 0 && percent <= 1000 ? std::size_t(percent) : 100;
}

Dataset makeDataset();

// Adds the scanned PLUs' stock column (M_STOCK, 0), then inserts every row,
// one prepared statement and one transaction per table.
void load(const Dataset& data, test_support::TempDatabase& database);

// Rows with a price above 0: what the pass walks.
std::int64_t rowsSelected(const Dataset& data);

struct PlannedUpdate {
    std::string menuCode;
    std::string code;
    std::string priceText;  // the new price as the pass writes it
};

// Every update the pass must make, per table, in insertion order.
using UpdatePlan = std::array<std::vector<PlannedUpdate>, 3>;
UpdatePlan planUpdates(const Dataset& data);

}  // namespace update_bench
