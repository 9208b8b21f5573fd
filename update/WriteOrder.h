#pragma once
// The one order in which every writer of prices takes rows: the tables as
// priceTables lists them (MAS_DEPARTMENT, MAS_PLU, MAS_SCAN_PLU), and within
// a table the order the rows lie in it, which is the order a natural scan
// reads them (selectStatement). A row keeps its place when it is updated, so
// every pass that reads a table meets the rows it shares with another pass
// in the same order; a revert takes its rows in its journal's order, the
// order its pass wrote them.
//
// Two writers of one database that both keep it (a pass, a revert, a second
// pass of the same change) never wait for each other in a circle, so they
// never deadlock: the first to reach a row both want holds it, and the other
// waits there until the first has committed or rolled back. Writing where the
// rows lie, rather than in the order of their codes, also visits each page of
// the table once.
#include <cstddef>

#include "update/PriceTables.h"

namespace update {

// The rank of a table in the write order; the size of priceTables for a
// table that is none of the three (it comes last).
std::size_t writeRank(const PriceTable& table);

}  // namespace update
