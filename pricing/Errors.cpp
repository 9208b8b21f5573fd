/*
 * Supplies the message texts of the pricing failures, so that the places that throw need not
 * repeat them; the two conversion errors quote the rejected text unchanged between single quotes.
 */
#include "pricing/Errors.h"

namespace pricing {

ConversionError ConversionError::invalidInteger(const std::string& text)
{
    return ConversionError("'" + text + "' is not a valid integer value");
}

ConversionError ConversionError::invalidFloat(const std::string& text)
{
    return ConversionError("'" + text + "' is not a valid floating point value");
}

InvalidOperation::InvalidOperation() : PricingError("Invalid floating point operation") {}

DivisionByZero::DivisionByZero() : PricingError("Floating point division by zero") {}

FloatOverflow::FloatOverflow() : PricingError("Floating point overflow") {}

}  // namespace pricing
