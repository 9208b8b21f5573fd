#include "update/RowPricing.h"

#include "pricing/NumberText.h"
#include "pricing/SellingPrice.h"
#include "pricing/TextOps.h"
#include "update/UpdatePass.h"

namespace update {

RowPricing::RowPricing(DatabaseSession& session, const PassSettings& settings)
    : settings_(settings),
      oldRate_(pricing::textToInt(pricing::trim(settings.oldRateText))),
      newRate_(pricing::textToInt(pricing::trim(settings.newRateText))),
      oldFactor_(pricing::taxFactor(oldRate_)),
      newFactor_(pricing::taxFactor(newRate_)),
      taxCodePosition_(settings.xjSeries ? 13 : 8),
      departments_(session, taxCodePosition_)
{
}

std::string RowPricing::taxCodeOf(const PriceTable& table, const ItemRow& row)
{
    if (!table.scanned) return characterAt(row.program, taxCodePosition_);
    const std::string department = pricing::intToText(pricing::textToInt(row.department));
    std::string own = characterAt(row.program, 2);
    if (own != "0") return own;
    return departments_.taxCode(row.menuCode, department).value_or(own);
}

void RowPricing::prefetchDepartments(const std::vector<ItemRow>& rows)
{
    std::vector<DepartmentTaxCodes::Key> keys;
    for (const ItemRow& row : rows) {
        if (characterAt(row.program, 2) != "0") continue;
        try {
            keys.emplace_back(row.menuCode, pricing::intToText(pricing::textToInt(row.department)));
        } catch (const std::exception&) {
            // The walk stops at this row with the conversion's own message.
        }
    }
    departments_.prefetch(keys);
}

std::string RowPricing::newPriceText(const StoredPrice& price) const
{
    const double newPrice = pricing::newSellingPrice(price.toDouble(), oldFactor_, newFactor_, settings_.roundValue,
                                                     settings_.decimalSeparator);
    return pricing::sellingPriceText(newPrice);
}

}  // namespace update
