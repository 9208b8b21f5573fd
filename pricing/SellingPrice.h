#pragma once
// The new tax-inclusive selling price of one row: back to the pre-tax value
// with the old factor, onto the 0.05 grid, up again with the new factor.

#include <cstdint>
#include <string>

namespace pricing {

// 1 + rate / 100 in extended precision, stored as a double.
//   example: taxFactor(0) -> 1
//   example: taxFactor(7) -> 1.07
double taxFactor(std::int32_t ratePercent);

// price / oldFactor straight into money (no double in between), rounded by
// RoundToValue("N", ..., money of roundValue) and kept as a double, times
// newFactor in extended precision, stored as a double; no further rounding.
//   example: newSellingPrice(10.6, 1.06, 1.07, 0.05) -> 10.700000000000001
//   example: newSellingPrice(5, 1.06, 1.07, 0.05) -> 5.0290000000000008
// The rounding writes and reads back a two-decimal text with decimalSeparator;
// the result does not depend on it.
double newSellingPrice(double price, double oldFactor, double newFactor, double roundValue,
                       char decimalSeparator = '.');

// The general text form with 15 significant digits and always a period, for
// SQL statements whatever the regional settings.
//   example: sellingPriceText(10.7) -> "10.7"
//   example: sellingPriceText(5.029) -> "5.029"
std::string sellingPriceText(double newPrice);

}  // namespace pricing
