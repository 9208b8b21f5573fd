#pragma once
// Failures of the price arithmetic. Each carries the exact message the
// operator sees; callers catch PricingError (or std::exception) and show what().

#include <stdexcept>
#include <string>

namespace pricing {

class PricingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text that is not a number of the required form.
//   example: textToInt("12a") -> error "'12a' is not a valid integer value"
class ConversionError : public PricingError {
public:
    using PricingError::PricingError;
    static ConversionError invalidInteger(const std::string& text);
    static ConversionError invalidFloat(const std::string& text);
};

// "Invalid floating point operation": out-of-range conversions to integers or
// money, logarithm of a negative base, 0/0, inf - inf.
class InvalidOperation : public PricingError {
public:
    InvalidOperation();
};

// "Floating point division by zero".
class DivisionByZero : public PricingError {
public:
    DivisionByZero();
};

// "Floating point overflow": a finite computation whose result is beyond the
// extended range.
class FloatOverflow : public PricingError {
public:
    FloatOverflow();
};

// A digit count outside what a rounding accepts; the message names the bounds.
class RangeError : public PricingError {
public:
    using PricingError::PricingError;
};

}  // namespace pricing
