#pragma once
// The one order in which every writer of prices takes rows: the tables as
// priceTables lists them (MAS_DEPARTMENT, MAS_PLU, MAS_SCAN_PLU), and within
// a table ascending by the bytes of M_MENUCODE, then of M_CODE.
//
// Two writers of one database that both keep it (a pass, a revert, a second
// pass of the same change) never wait for each other in a circle, so they
// never deadlock: the first to reach a row both want holds it, and the other
// waits there until the first has committed or rolled back.
//
//   (MAS_PLU, "01", "1001") < (MAS_PLU, "01", "999")   bytes, not numbers
//   (MAS_PLU, "02", "1")    < (MAS_SCAN_PLU, "01", "1") the table first
#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string_view>
#include <vector>

#include "update/PriceTables.h"

namespace update {

struct WriteKey {
    std::size_t tableRank;  // position in priceTables
    std::string_view menuCode;
    std::string_view code;

    // std::string_view compares bytes as unsigned values, as the order wants.
    friend auto operator<=>(const WriteKey&, const WriteKey&) = default;
};

// The rank of a table in the write order; the size of priceTables for a
// table that is none of the three (it comes last).
std::size_t writeRank(const PriceTable& table);

// Sorts items into the write order, keeping items of equal keys in their
// order; keyOf(item) gives its WriteKey (with views into the item itself).
// Items read in key order (often the case) stay where they are; others are
// ordered as positions, then each moved once, not shuffled by a merge sort.
template <class Items, class KeyOf>
void sortInWriteOrder(Items& items, KeyOf keyOf)
{
    const auto before = [&](const auto& a, const auto& b) { return keyOf(a) < keyOf(b); };
    if (std::is_sorted(items.begin(), items.end(), before)) return;

    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return before(items[a], items[b]); });
    // order[i] is the item that belongs at i: follow each cycle once.
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) continue;
        auto held = std::move(items[start]);
        std::size_t at = start;
        for (std::size_t from = order[at]; from != start; from = order[at]) {
            items[at] = std::move(items[from]);
            order[at] = at;
            at = from;
        }
        items[at] = std::move(held);
        order[at] = at;
    }
}

}  // namespace update
