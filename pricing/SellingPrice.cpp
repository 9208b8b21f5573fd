/*
 * Replaces the tax factor inside a price, rounding the untaxed amount in between, and formats the
 * result.
 */
#include "pricing/SellingPrice.h"

#include "pricing/Currency.h"
#include "pricing/NumberText.h"
#include "pricing/RoundToValue.h"

namespace pricing {

double taxFactor(std::int32_t ratePercent)
{
    // Converting before dividing matters: 7 / 100 on integers would be 0 and the factor 1.
    const Extended rate = static_cast<Extended>(ratePercent);
    return static_cast<double>(rate / 100 + 1);
}

double newSellingPrice(double price, double oldFactor, double newFactor, double roundValue,
                       char decimalSeparator)
{
    // For price 5 with factors 1.06 and 1.07, 4.7170 becomes 4.72, is cut to 4.7 and gives about
    // 5.029.
    const Currency preTax = toCurrency(checkedDivide(price, oldFactor));
    const Currency step = toCurrency(roundValue);
    const double rounded = static_cast<double>(RoundToValue("N", preTax, step, decimalSeparator));
    return static_cast<double>(static_cast<Extended>(rounded) * static_cast<Extended>(newFactor));
}

std::string sellingPriceText(double newPrice)
{
    return floatToGeneralText(newPrice, '.');
}

}  // namespace pricing
