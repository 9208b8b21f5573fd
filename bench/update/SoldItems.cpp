/*
 * Picks scanned items from the update plan and passes them between processes as a tab-separated
 * text file, picking them afresh when the environment names no file.
 */
#include "SoldItems.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace update_bench {

std::vector<SoldItem> itemsAheadOfThePass(const Dataset& data, std::size_t count)
{
    const UpdatePlan plan = planUpdates(data);
    const std::vector<PlannedUpdate>& repriced = plan[2];
    std::vector<SoldItem> items;
    // Walks the plan backwards, so its last row comes first; a plan shorter than count gives fewer
    // items.
    for (auto at = repriced.rbegin(); at != repriced.rend() && items.size() < count; ++at)
        items.push_back({at->menuCode, at->code});
    return items;
}

// One item a line: menu code, a tab, code (neither holds either).
void writeSoldItems(const std::filesystem::path& file, const std::vector<SoldItem>& items)
{
    std::ofstream out(file);
    for (const SoldItem& item : items) out << item.menuCode << '\t' << item.code << '\n';
    // Flushed before the check, so an error in buffered output throws here instead of passing
    // unnoticed in the destructor.
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

std::vector<SoldItem> soldItemsForThisRun(std::size_t count)
{
    const char* file = std::getenv(kSoldItemsVariable);
    if (!file) return itemsAheadOfThePass(makeDataset(), count);
    std::ifstream in(file);
    std::vector<SoldItem> items;
    for (std::string line; items.size() < count && std::getline(in, line);) {
        // Splits at the first tab: "12\t345" gives menu code "12" and code "345".
        const auto tab = line.find('\t');
        if (tab == std::string::npos) throw std::runtime_error(std::string("bad line in ") + file);
        items.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return items;
}

}  // namespace update_bench
