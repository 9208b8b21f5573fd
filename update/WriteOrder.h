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
#include <string_view>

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

// Sorts items into the write order; keyOf(item) gives its WriteKey (with
// views into the item itself).
template <class Items, class KeyOf>
void sortInWriteOrder(Items& items, KeyOf keyOf)
{
    std::stable_sort(items.begin(), items.end(),
                     [&](const auto& a, const auto& b) { return keyOf(a) < keyOf(b); });
}

}  // namespace update
