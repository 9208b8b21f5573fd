#pragma once
// Numbers to text and back, each with its own exact rounding (not printf or
// strtod, which round differently and follow the C locale). Every operation
// that writes or reads a decimal separator takes it as an argument.

#include <cstdint>
#include <string>

#include "pricing/Currency.h"

namespace pricing {

// Money value with two decimals: the cents rounded half to even on an exact
// tie; "-" only when a nonzero digit is shown.
//   example: currencyToTwoDecimalText(2.3450) -> "2.34"
//   example: currencyToTwoDecimalText(2.3550) -> "2.36"
//   example: currencyToTwoDecimalText(2.3451) -> "2.35"
//   example: currencyToTwoDecimalText(-0.0040) -> "0.00"
//   example: currencyToTwoDecimalText(922337203685477.5807) -> "922337203685477.58"
//   example: currencyToTwoDecimalText(2.3450, ',') -> "2,34"
std::string currencyToTwoDecimalText(Currency value, char decimalSeparator = '.');

// Extended value with two decimals, from its 18-digit decimal form: ties on
// the decimal digits go away from zero, a double just below a half goes down.
// 10^18 and above use the exponent layout of the general text form.
//   example: extendedToTwoDecimalText(0.125) -> "0.13"
//   example: extendedToTwoDecimalText(double(2.675)) -> "2.67"
//   example: extendedToTwoDecimalText(double(2.345)) -> "2.35"
//   example: extendedToTwoDecimalText(-0.004) -> "0.00"
//   example: extendedToTwoDecimalText(1e20) -> "1E20"
std::string extendedToTwoDecimalText(Extended value, char decimalSeparator = '.');

// Plain default text of a floating value: at most 15 significant digits,
// rounded half away from zero on the decimal digits, trailing zeros dropped;
// exponent layout when the value is 10^15 or more or below 0.0001.
//   example: floatToGeneralText(1e15) -> "1E15"
//   example: floatToGeneralText(999999999999999) -> "999999999999999"
//   example: floatToGeneralText(100000000000000.5) -> "100000000000001"
//   example: floatToGeneralText(0.0001) -> "0.0001"
//   example: floatToGeneralText(0.00001) -> "1E-5"
//   example: floatToGeneralText(double(0.1)) -> "0.1"
//   example: floatToGeneralText(123456789012345678) -> "1.23456789012346E17"
//   example: floatToGeneralText(-12.5, ',') -> "-12,5"
//   example: floatToGeneralText(double(11.2350000000000012079226507921703159809112548828125)) -> "11.235"
std::string floatToGeneralText(Extended value, char decimalSeparator = '.');

// Blanks, sign, digits, separator and digits, exponent, blanks: all digits
// form one whole number (built as value * 10 + digit), then one scaling by a
// power of ten. Throws ConversionError for any other form or a value beyond
// the extended range.
//   example: textToExtended("2.34") -> 2.34
//   example: textToExtended(" -1.5e2 ") -> -150
//   example: textToExtended(".") -> 0
//   example: textToExtended("1E") -> 1
//   example: textToExtended("1,5", ',') -> 1.5
//   example: textToExtended("1,5") -> error "'1,5' is not a valid floating point value"
//   example: textToExtended("1E5000") -> error "'1E5000' is not a valid floating point value"
Extended textToExtended(const std::string& text, char decimalSeparator = '.');

// Leading blanks, a sign, then decimal digits or a hexadecimal prefix ($, x,
// X, 0x, 0X) and hex digits, up to the end of the text. Throws ConversionError.
//   example: textToInt("007") -> 7
//   example: textToInt(" +5") -> 5
//   example: textToInt("-2147483648") -> -2147483648
//   example: textToInt("$1F") -> 31
//   example: textToInt("0x10") -> 16
//   example: textToInt("$FFFFFFFF") -> -1
//   example: textToInt("2147483648") -> error "'2147483648' is not a valid integer value"
//   example: textToInt("5 ") -> error "'5 ' is not a valid integer value"
//   example: textToInt("") -> error "'' is not a valid integer value"
std::int32_t textToInt(const std::string& text);

// As textToInt, giving the default instead of failing.
//   example: textToIntDefault("12", 3) -> 12
//   example: textToIntDefault("12a", 3) -> 3
std::int32_t textToIntDefault(const std::string& text, std::int32_t defaultValue);

//   example: intToText(-2147483648) -> "-2147483648"
//   example: intToText(0) -> "0"
std::string intToText(std::int32_t value);

}  // namespace pricing
