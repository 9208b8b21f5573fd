// The worked examples in the pricing headers are live: every line of the form
//   //   example: function(arguments) -> result
// is parsed and run. Arguments: "text" (escapes \t \r \n \0 \\ \" \xHH),
// 'c' for a separator, numbers, double(number) for the double nearest to it.
// Number arguments are the nearest extended value, an exact money value or an
// integer, by the function's parameter; results compare exactly the same way.
// A result of error "message" expects a pricing failure with that message.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "pricing/Currency.h"
#include "pricing/DecimalRounding.h"
#include "pricing/Errors.h"
#include "pricing/FloatOps.h"
#include "pricing/NumberText.h"
#include "pricing/RoundToValue.h"
#include "pricing/SellingPrice.h"
#include "pricing/TextOps.h"

namespace {

using pricing::Currency;
using pricing::Extended;

// A piece of an example, with its text unescaped if it was quoted. Numbers stay as written,
// because the function's parameter decides later whether 0.05 becomes an extended value, a double
// or an amount of money.
struct Token {
    enum class Kind { Text, Char, Number, Double } kind;
    std::string text;
};

// Reads an example from left to right with one cursor, i_, that moves only forward. Malformed
// input throws std::invalid_argument, which the test at the end reports as an example that cannot
// run.
class Parser {
public:
    explicit Parser(std::string source) : s_(std::move(source)) {}

    std::string identifier()
    {
        skipBlanks();
        const std::size_t start = i_;
        // The cast is needed because isalnum is undefined for negative char values. If no
        // identifier starts here the result is empty, and the lookup of the function then fails.
        while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_'))
            ++i_;
        return s_.substr(start, i_ - start);
    }
    // Consumes the literal if it comes next and otherwise leaves the cursor in front of it, so
    // callers can try alternatives in turn. Blanks before it are skipped either way.
    bool take(const std::string& literal)
    {
        skipBlanks();
        // compare looks at no more than what is left of the source, so a remainder shorter than
        // the literal is simply no match.
        if (s_.compare(i_, literal.size(), literal) != 0)
            return false;
        i_ += literal.size();
        return true;
    }
    void expect(const std::string& literal)
    {
        if (!take(literal))
            throw std::invalid_argument("expected " + literal + " at: " + s_.substr(i_));
    }
    // The opening characters decide the kind, and a number is what remains when no other form
    // matches.
    Token token()
    {
        skipBlanks();
        // Blanks are skipped before the opening quote but not after it, so a text such as "  42"
        // keeps its leading blanks.
        if (take("\""))
            return {Token::Kind::Text, quotedRest('"')};
        if (take("'"))
            return {Token::Kind::Char, quotedRest('\'')};
        // number() does not skip blanks itself, so the digits must follow the parenthesis
        // directly.
        if (take("double(")) {
            Token inner{Token::Kind::Double, number()};
            expect(")");
            return inner;
        }
        return {Token::Kind::Number, number()};
    }
    bool atEnd()
    {
        skipBlanks();
        return i_ == s_.size();
    }

private:
    void skipBlanks()
    {
        while (i_ < s_.size() && s_[i_] == ' ')
            ++i_;
    }
    // Collects the longest run of characters that can occur in a number without checking their
    // order. Conversion is left to the as... functions; an empty run throws here.
    std::string number()
    {
        const std::size_t start = i_;
        while (i_ < s_.size() && std::string_view("+-.0123456789eE").find(s_[i_]) != std::string_view::npos)
            ++i_;
        if (start == i_)
            throw std::invalid_argument("expected a value at: " + s_.substr(i_));
        return s_.substr(start, i_ - start);
    }
    // Reads up to the closing quote, the opening one having been taken already. A backslash
    // consumes the next character with it, so an escaped quote does not end the text.
    std::string quotedRest(char close)
    {
        std::string out;
        while (i_ < s_.size() && s_[i_] != close) {
            char c = s_[i_++];
            if (c == '\\' && i_ < s_.size()) {
                const char e = s_[i_++];
                switch (e) {
                case 't': c = '\t'; break;
                case 'r': c = '\r'; break;
                case 'n': c = '\n'; break;
                case '0': c = '\0'; break;
                case 'x':
                    // At most two hex digits are read, so \x41B gives the character 0x41 followed
                    // by the letter B.
                    c = static_cast<char>(std::stoi(s_.substr(i_, 2), nullptr, 16));
                    i_ += 2;
                    break;
                // Covers the escaped backslash and quotes, which stand for themselves.
                default: c = e;
                }
            }
            out += c;
        }
        // The loop also stops at the end of the source; an unterminated text then fails here.
        expect(std::string(1, close));
        return out;
    }

    std::string s_;
    std::size_t i_ = 0;
};

// The double form is rounded to double first and widened afterwards, so double(0.1) and 0.1 give
// different extended values. That lets an example show what a function does with a value that was
// stored as a double.
Extended asExtended(const Token& t)
{
    if (t.kind == Token::Kind::Double)
        return std::strtod(t.text.c_str(), nullptr);
    if (t.kind != Token::Kind::Number)
        throw std::invalid_argument("expected a number");
    return std::strtold(t.text.c_str(), nullptr);
}

// Plain numbers and the double form give the same result here, as both are read straight to the
// nearest double.
double asDouble(const Token& t) { return std::strtod(t.text.c_str(), nullptr); }

std::int64_t asInteger(const Token& t) { return std::stoll(t.text); }

// Exact decimal with at most four places.
Currency asMoney(const Token& t)
{
    std::string digits = t.text;
    // The sign is set aside before the split, since the whole part of -0.05 is just 0 and would
    // lose it.
    const bool negative = !digits.empty() && digits[0] == '-';
    if (negative)
        digits.erase(0, 1);
    const std::size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : digits.substr(point + 1);
    if (fraction.size() > 4)
        throw std::invalid_argument("more than four decimals: " + t.text);
    // Padding on the right turns the fraction into ten-thousandths: for 12.5 the digit 5 becomes
    // 5000, and the count is 12 * 10000 + 5000 = 125000.
    fraction.resize(4, '0');
    // The lowest amount, -922337203685477.5808, has the magnitude 2^63, one more than int64 can
    // hold. The wider type carries it until the sign is back on.
    const __int128 count = static_cast<__int128>(std::stoull(whole.empty() ? "0" : whole)) * 10000 +
                           std::stoi(fraction);
    return Currency::fromCount(static_cast<std::int64_t>(negative ? -count : count));
}

// The length is checked after unescaping, so '\t' counts as one character.
char asChar(const Token& t)
{
    if (t.kind != Token::Kind::Char || t.text.size() != 1)
        throw std::invalid_argument("expected a separator");
    return t.text[0];
}

// Returns a reference into the token, valid only as long as the token lives.
const std::string& asText(const Token& t)
{
    if (t.kind != Token::Kind::Text)
        throw std::invalid_argument("expected a text");
    return t.text;
}

using Result = std::variant<std::string, Extended, double, Currency, std::int64_t>;
using Args = std::vector<Token>;

// index is the place of the separator in the argument list, after the required arguments. An
// example that leaves it out gets the point.
char separatorOr(const Args& a, std::size_t index)
{
    return a.size() > index ? asChar(a[index]) : '.';
}

// Maps the names used in examples to calls. An entry converts the tokens to its function's
// parameter types, and the kind of Result it returns decides how the expected value is read. A new
// function needs an entry here before its examples can run.
const std::map<std::string, std::function<Result(const Args&)>>& functions()
{
    // Built on the first call and kept for the rest of the run. Arguments are fetched with at(),
    // so an example with too few throws and is reported instead of reading past the vector.
    static const std::map<std::string, std::function<Result(const Args&)>> table = {
        {"toCurrency", [](const Args& a) -> Result { return pricing::toCurrency(asExtended(a.at(0))); }},
        {"fromCurrency", [](const Args& a) -> Result { return pricing::fromCurrency(asMoney(a.at(0))); }},
        {"currencyToTwoDecimalText", [](const Args& a) -> Result {
             return pricing::currencyToTwoDecimalText(asMoney(a.at(0)), separatorOr(a, 1));
         }},
        {"extendedToTwoDecimalText", [](const Args& a) -> Result {
             return pricing::extendedToTwoDecimalText(asExtended(a.at(0)), separatorOr(a, 1));
         }},
        {"floatToGeneralText", [](const Args& a) -> Result {
             return pricing::floatToGeneralText(asExtended(a.at(0)), separatorOr(a, 1));
         }},
        {"textToExtended", [](const Args& a) -> Result {
             return pricing::textToExtended(asText(a.at(0)), separatorOr(a, 1));
         }},
        {"textToInt", [](const Args& a) -> Result { return std::int64_t{pricing::textToInt(asText(a.at(0)))}; }},
        {"textToIntDefault", [](const Args& a) -> Result {
             // The result is widened because int64 is the only integer kind that Result has.
             return std::int64_t{pricing::textToIntDefault(asText(a.at(0)),
                                                           static_cast<std::int32_t>(asInteger(a.at(1))))};
         }},
        {"intToText", [](const Args& a) -> Result {
             return pricing::intToText(static_cast<std::int32_t>(asInteger(a.at(0))));
         }},
        {"trim", [](const Args& a) -> Result { return pricing::trim(asText(a.at(0))); }},
        {"quoted", [](const Args& a) -> Result { return pricing::quoted(asText(a.at(0))); }},
        {"upperCase", [](const Args& a) -> Result { return pricing::upperCase(asText(a.at(0))); }},
        {"wholePart", [](const Args& a) -> Result { return pricing::wholePart(asExtended(a.at(0))); }},
        {"fractionPart", [](const Args& a) -> Result { return pricing::fractionPart(asExtended(a.at(0))); }},
        {"truncToInt64", [](const Args& a) -> Result { return pricing::truncToInt64(asExtended(a.at(0))); }},
        {"roundToInt64", [](const Args& a) -> Result { return pricing::roundToInt64(asExtended(a.at(0))); }},
        {"power", [](const Args& a) -> Result {
             return pricing::power(asExtended(a.at(0)), asExtended(a.at(1)));
         }},
        {"intPower", [](const Args& a) -> Result {
             return pricing::intPower(asExtended(a.at(0)), static_cast<std::int32_t>(asInteger(a.at(1))));
         }},
        {"RoundToValue", [](const Args& a) -> Result {
             return pricing::RoundToValue(asText(a.at(0)), asMoney(a.at(1)), asMoney(a.at(2)), separatorOr(a, 3));
         }},
        {"RoundN", [](const Args& a) -> Result {
             return pricing::RoundN(asExtended(a.at(0)), static_cast<std::int32_t>(asInteger(a.at(1))),
                                    separatorOr(a, 2));
         }},
        {"RoundUp", [](const Args& a) -> Result {
             return pricing::RoundUp(asExtended(a.at(0)), static_cast<std::uint16_t>(asInteger(a.at(1))));
         }},
        {"taxFactor", [](const Args& a) -> Result {
             return pricing::taxFactor(static_cast<std::int32_t>(asInteger(a.at(0))));
         }},
        {"newSellingPrice", [](const Args& a) -> Result {
             // These parameters are read as doubles, so an example can write 0.05 plainly and
             // still pass the nearest double.
             return pricing::newSellingPrice(asDouble(a.at(0)), asDouble(a.at(1)), asDouble(a.at(2)),
                                             asDouble(a.at(3)));
         }},
        {"sellingPriceText", [](const Args& a) -> Result { return pricing::sellingPriceText(asDouble(a.at(0))); }},
    };
    return table;
}

// The expected result, read as the same kind the function gave.
bool matches(const Result& actual, const Token& expected)
{
    // Comparison is exact, without tolerance. The branches are chosen at compile time because
    // value has a different type in each, and most of the comparisons would not compile for the
    // other types.
    return std::visit(
        [&](const auto& value) -> bool {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string>)
                return value == asText(expected);
            else if constexpr (std::is_same_v<T, Extended>)
                return value == asExtended(expected);
            else if constexpr (std::is_same_v<T, double>)
                return value == asDouble(expected);
            else if constexpr (std::is_same_v<T, Currency>)
                return value == asMoney(expected);
            else
                return value == asInteger(expected);
        },
        actual);
}

// Reads name(arguments) -> result in full, then makes the call. For roundToInt64(2.5) -> 2 the
// argument is converted to an extended value, the call gives an int64, and the 2 is read as an
// integer for the comparison. A failed ASSERT leaves only this function, so the caller goes on to
// the next example.
void checkExample(const std::string& example)
{
    Parser parser(example);
    const std::string name = parser.identifier();
    const auto function = functions().find(name);
    ASSERT_TRUE(function != functions().end()) << "unknown function in: " << example;
    Args args;
    parser.expect("(");
    // An empty list is handled first, because token() would throw on the closing parenthesis.
    if (!parser.take(")")) {
        do
            args.push_back(parser.token());
        while (parser.take(","));
        parser.expect(")");
    }
    parser.expect("->");
    // The word must be taken before the token is read, since token() accepts only quoted texts and
    // numbers.
    const bool expectsFailure = parser.take("error");
    const Token expected = parser.token();
    // Checked before the call, so leftovers such as a second result are not silently ignored.
    ASSERT_TRUE(parser.atEnd()) << "trailing text in: " << example;

    // Only pricing failures are matched against the message. Another exception, such as one for a
    // missing argument, passes on to the caller, which reports that the example cannot run.
    if (expectsFailure) {
        try {
            function->second(args);
            ADD_FAILURE() << "no failure: " << example;
        } catch (const pricing::PricingError& e) {
            EXPECT_EQ(e.what(), asText(expected)) << example;
        }
        return;
    }
    EXPECT_TRUE(matches(function->second(args), expected)) << example;
}

TEST(HeaderExamples, HoldAsWritten)
{
    // The spacing is part of the match: a comment with other blanks around the word is not
    // recognised as an example.
    const std::string marker = "//   example: ";
    // Stops here with the path in the message, as the directory iterator below would throw on a
    // missing directory. The iterator does not descend into subdirectories.
    ASSERT_TRUE(std::filesystem::is_directory(PRICING_HEADER_DIR)) << PRICING_HEADER_DIR;
    // Guards against passing with nothing checked, for instance when the wording of the marker
    // changes.
    bool sawExample = false;
    for (const auto& entry : std::filesystem::directory_iterator(PRICING_HEADER_DIR)) {
        if (entry.path().extension() != ".h")
            continue;
        std::ifstream header(entry.path());
        std::string line;
        int lineNumber = 0;
        while (std::getline(header, line)) {
            ++lineNumber;
            const std::size_t at = line.find(marker);
            if (at == std::string::npos)
                continue;
            sawExample = true;
            // Adds the header's name and line to failures reported inside checkExample, which
            // knows only the text of the example.
            SCOPED_TRACE(entry.path().filename().string() + ":" + std::to_string(lineNumber));
            // The try block surrounds a single example, so one that cannot be parsed does not keep
            // the later ones from running.
            try {
                checkExample(line.substr(at + marker.size()));
            } catch (const std::exception& e) {
                ADD_FAILURE() << "cannot run example (" << e.what() << "): " << line;
            }
        }
    }
    EXPECT_TRUE(sawExample) << "no examples found: is the marker still " << marker << "?";
}

}  // namespace
