/*
 * Reads plain decimal text digit by digit into an integer and a scale, and binds the text itself
 * whenever that reading gives nothing.
 */
#include "update/PriceLiteral.h"

namespace update {

std::optional<ExactNumeric> exactNumericOf(const std::string& text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::int64_t digits = 0;
    int digitCount = 0, fractionDigits = 0;
    bool point = false, sawDigit = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        sawDigit = true;
        if (digitCount == 18) return std::nullopt;  // beyond what an exact literal holds here
        digits = digits * 10 + (c - '0');
        // Leading zeros do not count towards the 18 digits, though those after the point still
        // lower the scale: 0.05 gives digits 5, scale -2.
        if (digits != 0) ++digitCount;
        if (point) ++fractionDigits;
    }
    // Empty text, a lone sign or a lone point ends here.
    if (!sawDigit) return std::nullopt;
    return ExactNumeric{negative ? -digits : digits, -fractionDigits};
}

void bindPriceLiteral(firebird::PreparedStatement& statement, unsigned index, const std::string& priceText)
{
    if (auto exact = exactNumericOf(priceText))
        statement.setScaledInt64(index, exact->digits, exact->scale);
    else
        statement.setString(index, priceText);
}

} // namespace update
