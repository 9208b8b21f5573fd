#pragma once
// The three back-office tables whose selling prices the pass rewrites, in
// the order it walks them, and the statements it reads them with.
//
// Their order is also the write order, the one order in which every writer
// of prices takes rows: the tables as priceTables lists them (MAS_DEPARTMENT,
// MAS_PLU, MAS_SCAN_PLU), and within a table the order the rows lie in it,
// which is the order a natural scan reads them (selectStatement). A row keeps
// its place when it is updated, so every pass that reads a table meets the
// rows it shares with another pass in the same order; a revert takes its rows
// in its journal's order, the order its pass wrote them.
//
// Two writers of one database that both keep it (a pass, a revert, a second
// pass of the same change) never wait for each other in a circle, so they
// never deadlock: the first to reach a row both want holds it, and the other
// waits there until the first has committed or rolled back. Writing where the
// rows lie, rather than in the order of their codes, also visits each page of
// the table once.
#include <string>

namespace update {

struct PriceTable {
    const char* name;
    // Scanned PLUs may defer their tax code to their department (M_DEPARTMENT).
    bool scanned;
};

inline constexpr PriceTable priceTables[] = {
    {"MAS_DEPARTMENT", false},
    {"MAS_PLU", false},
    {"MAS_SCAN_PLU", true},
};

// Every row with a price above 0, in the order the rows lie in the table
// (the write order, above), whatever indexes the table has:
//   SELECT M_MENUCODE, M_CODE, M_Price, M_PROGRAM FROM MAS_PLU WHERE M_Price > 0
//     PLAN (MAS_PLU NATURAL)
std::string selectStatement(const PriceTable& table);

// One row again by its key, for a price that changed under the pass:
//   SELECT M_Price, M_PROGRAM FROM MAS_PLU WHERE M_MENUCODE = ? AND M_CODE = ?
std::string rereadStatement(const PriceTable& table);

// A row as the operator is told about it: "MAS_PLU, menu code 01, code 1001".
std::string rowName(const PriceTable& table, const std::string& menuCode, const std::string& code);

// The table of that name; nullptr for any other name.
const PriceTable* priceTableNamed(const std::string& name);

}  // namespace update
