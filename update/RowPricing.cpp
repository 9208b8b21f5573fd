/*
 * Works out a row's tax-code character and the text of its new price under the rate change. The
 * tax factors and the code's position are fixed at construction, so a remembered price text stays
 * valid for the object's life. For scanned tables, wantDepartmentOf gathers the lookup keys and
 * fetchWantedDepartments hands them over in one batch, before taxCodeOf asks for them.
 */
#include "update/RowPricing.h"

#include "pricing/NumberText.h"
#include "pricing/SellingPrice.h"

#include <functional>

namespace update {
namespace {

// "005" names department "5"; a code that is no integer throws the conversion failure.
std::string normalisedDepartment(const std::string& text) { return pricing::intToText(pricing::textToInt(text)); }

}  // namespace

RowPricing::RowPricing(firebird::DatabaseSession& session, const pricing::RateChange& change, double roundValue)
    : roundValue_(roundValue),
      oldFactor_(pricing::taxFactor(change.oldRate)),
      newFactor_(pricing::taxFactor(change.newRate)),
      taxCodePosition_(change.xjSeries ? 13 : 8),
      departments_(session, taxCodePosition_)
{
}

std::string RowPricing::taxCodeOf(const PriceTable& table, const ItemRow& row)
{
    if (!table.scanned) return characterAt(row.program, taxCodePosition_);
    const std::string department = normalisedDepartment(row.department);
    std::string own = characterAt(row.program, 2);
    if (own != "0") return own;
    // With "0" at character 2 and department "005", the lookup is for "5" under the row's menu
    // code; when it finds nothing, the row's own "0" is the answer.
    return departments_.taxCode(row.menuCode, department).value_or(own);
}

void RowPricing::wantDepartmentOf(const std::string& menuCode, const std::string& program,
                                  const std::string& department)
{
    if (characterAt(program, 2) != "0") return;
    try {
        wantedDepartments_.emplace(menuCode, normalisedDepartment(department));
    } catch (const std::exception&) {
        // The walk stops at this row with the conversion's own message.
    }
}

void RowPricing::fetchWantedDepartments()
{
    departments_.prefetch({wantedDepartments_.begin(), wantedDepartments_.end()});
    wantedDepartments_.clear();
}

std::size_t RowPricing::PriceHash::operator()(const StoredPrice& price) const
{
    // The mask keeps a negative scale to one byte: -2 becomes 0xFE, where its sign bits would
    // otherwise run over the kind's byte.
    const auto digits = static_cast<std::uint64_t>(price.digits());
    return std::hash<std::uint64_t>{}(digits ^ (static_cast<std::uint64_t>(price.kind()) << 56) ^
                                      (static_cast<std::uint64_t>(price.scale() & 0xFF) << 48));
}

std::string RowPricing::newPriceText(const StoredPrice& price) const
{
    if (const auto known = newPriceTexts_.find(price); known != newPriceTexts_.end()) return known->second;
    const double newPrice = pricing::newSellingPrice(price.toDouble(), oldFactor_, newFactor_, roundValue_);
    std::string text = pricing::sellingPriceText(newPrice);
    // Once full, the map drops nothing: a price it does not hold is worked out again at each call.
    if (newPriceTexts_.size() < kRememberedPricesMax) newPriceTexts_.emplace(price, text);
    return text;
}

}  // namespace update
