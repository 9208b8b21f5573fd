#pragma once
// Whether two database files hold the same selling prices, bit for bit, in
// every row of the three tables.
#include <cstdint>
#include <filesystem>
#include <string>

namespace update_bench {

struct PriceComparison {
    std::int64_t rowsCompared = 0;
    std::int64_t differences = 0;  // rows whose price bits differ, or that one side lacks
    std::string firstDifference;
};

PriceComparison comparePrices(const std::filesystem::path& left, const std::filesystem::path& right);

}  // namespace update_bench
