#pragma once
// What the selling tills sell: the repriced scanned PLUs, last walked first,
// so the sales land on rows the pass has still to reprice. The driver, which
// holds the data set anyway, writes them to a file for the child, whose peak
// memory should be the pass's and the tills', not the data set's.
#include "Dataset.h"

#include <filesystem>
#include <string>
#include <vector>

namespace update_bench {

struct SoldItem {
    std::string menuCode;
    std::string code;
};

// Names the file in a child's environment.
inline constexpr const char* kSoldItemsVariable = "UPDATE_BENCH_SOLD_ITEMS";

std::vector<SoldItem> itemsAheadOfThePass(const Dataset& data, std::size_t count);

void writeSoldItems(const std::filesystem::path& file, const std::vector<SoldItem>& items);
// From the file the environment names; without one (a run by hand), from a
// data set made here.
std::vector<SoldItem> soldItemsForThisRun(std::size_t count);

}  // namespace update_bench
