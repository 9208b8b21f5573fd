#pragma once
// New prices travel to the server as a bound parameter of the same type the
// SQL parser gives the same text written as a literal, so the server stores
// exactly what the literal statement would store, in a DOUBLE PRECISION column
// as in a NUMERIC(15,2) one:
//   "10.7"   -> exact numeric 107, scale -1
//   "5.029"  -> exact numeric 5029, scale -3
//   "0"      -> exact numeric 0, scale 0
//   "1E-5"   -> approximate numeric: sent as its text, converted by the server
#include "firebird/PreparedStatement.h"

#include <cstdint>
#include <optional>
#include <string>

namespace update {

struct ExactNumeric {
    std::int64_t digits;
    int scale;  // 0 or negative: digits x 10^scale
    friend bool operator==(const ExactNumeric&, const ExactNumeric&) = default;
};

// The exact numeric a plain decimal text stands for; none for any other form
// (an exponent, a text that is no number, more digits than 18).
std::optional<ExactNumeric> exactNumericOf(const std::string& text);

void bindPriceLiteral(firebird::PreparedStatement& statement, unsigned index, const std::string& priceText);

} // namespace update
