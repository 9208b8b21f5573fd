#pragma once
// The three back-office tables whose selling prices the pass rewrites, in
// the order it walks them, and the statements it reads them with.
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
// (the write order, WriteOrder.h), whatever indexes the table has:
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
