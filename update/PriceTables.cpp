/*
 * Builds SQL and row labels from a PriceTable; its name goes straight into the text, the key
 * values as parameters.
 */
#include "update/PriceTables.h"

namespace update {

std::string selectStatement(const PriceTable& table)
{
    // M_DEPARTMENT comes last, so the columns before it keep their positions for every table.
    return std::string("SELECT M_MENUCODE, M_CODE, M_Price, M_PROGRAM") + (table.scanned ? ", M_DEPARTMENT" : "") +
           " FROM " + table.name + " WHERE M_Price > 0 PLAN (" + table.name + " NATURAL)";
}

std::string rereadStatement(const PriceTable& table)
{
    return std::string("SELECT M_Price, M_PROGRAM") + (table.scanned ? ", M_DEPARTMENT" : "") + " FROM " +
           table.name + " WHERE M_MENUCODE = ? AND M_CODE = ?";
}

std::string rowName(const PriceTable& table, const std::string& menuCode, const std::string& code)
{
    return std::string(table.name) + ", menu code " + menuCode + ", code " + code;
}

const PriceTable* priceTableNamed(const std::string& name)
{
    // Compares characters, case included; the result points into the constant array, so the caller
    // must not free it.
    for (const PriceTable& table : priceTables)
        if (name == table.name) return &table;
    return nullptr;
}

}  // namespace update
