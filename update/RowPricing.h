#pragma once
// What the pass decides for one row, in one place: its tax-code character and,
// for a matching row, the new price's text. The walk over the tables and the
// second look at a row whose price changed under the pass both ask here.
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "firebird/DatabaseSession.h"
#include "pricing/RateChange.h"
#include "update/DepartmentTaxCodes.h"
#include "update/PriceTables.h"
#include "update/StoredPrice.h"

namespace update {

// The columns of one row that decide its new price.
struct ItemRow {
    std::string menuCode;
    std::string code;
    StoredPrice price;
    std::string program;
    std::string department;  // scanned PLUs only
};

class RowPricing {
public:
    // roundValue: the rounding step, converted to money per row.
    RowPricing(firebird::DatabaseSession& session, const pricing::RateChange& change, double roundValue);

    // Departments and PLUs: character 8 (13 for the XJ series) of M_PROGRAM.
    // Scanned PLUs: character 2, "0" standing for their department's code;
    // M_DEPARTMENT is normalised ("005" -> "5") for every row, so a code that
    // is no integer fails even where the department isn't needed.
    std::string taxCodeOf(const PriceTable& table, const ItemRow& row);

    // Scanned PLUs about to be walked: looks up ahead the department a row
    // deferring to its department ("0" at character 2) will need. Call with
    // each row's menu code, M_PROGRAM and M_DEPARTMENT, then fetch.
    void wantDepartmentOf(const std::string& menuCode, const std::string& program, const std::string& department);
    void fetchWantedDepartments();

    // The new tax-inclusive price as the text the SQL statement carries.
    // A shop has many items at one price: each price is worked out once
    // (up to kRememberedPricesMax of them, so memory stays bounded).
    std::string newPriceText(const StoredPrice& price) const;
    static constexpr std::size_t kRememberedPricesMax = 65536;

private:
    double roundValue_;
    double oldFactor_;
    double newFactor_;
    std::size_t taxCodePosition_;
    DepartmentTaxCodes departments_;
    // Each once, however many rows defer to it: memory does not grow with the store.
    std::set<DepartmentTaxCodes::Key> wantedDepartments_;

    struct PriceHash {
        std::size_t operator()(const StoredPrice& price) const;
    };
    mutable std::unordered_map<StoredPrice, std::string, PriceHash> newPriceTexts_;
};

}  // namespace update
