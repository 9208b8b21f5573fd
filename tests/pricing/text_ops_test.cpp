/*
 * Checks the text helpers trim, quoted and upperCase, including on bytes that are not ASCII.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "pricing/TextOps.h"

namespace {

struct TextCase {
    std::string input;
    std::string expected;
};

TEST(Trim, DropsControlCharactersAndBlanksAtBothEnds)
{
    // The explicit length of 3 keeps the zero bytes, as a string built from the literal alone
    // would end at the first one.
    const std::array<TextCase, 7> cases = {{
        {"  a b  ", "a b"},
        {"\tx\r\n", "x"},
        {std::string("\0y\0", 3), "y"},
        {"\x1f" "z" "\x01", "z"},
        {"   ", ""},
        {"", ""},
        {"\xa0w\xff", "\xa0w\xff"},  // codes above 127 stay
    }};
    for (const auto& c : cases)
        EXPECT_EQ(pricing::trim(c.input), c.expected);
}

TEST(Quoted, MakesAnSqlStringLiteral)
{
    // A lone quote becomes four: itself doubled, between the two outer ones.
    const std::array<TextCase, 4> cases = {{
        {"O'Brien", "'O''Brien'"},
        {"", "''"},
        {"'", "''''"},
        {"1001", "'1001'"},
    }};
    for (const auto& c : cases)
        EXPECT_EQ(pricing::quoted(c.input), c.expected);
}

TEST(UpperCase, ChangesOnlyAsciiLetters)
{
    // Bytes above 127 must pass through unchanged, so letters of an eight-bit character set keep
    // their case.
    const std::array<TextCase, 3> cases = {{
        {"n", "N"},
        {"az\xe9\xe0_09", "AZ\xe9\xe0_09"},
        {"MiXeD", "MIXED"},
    }};
    for (const auto& c : cases)
        EXPECT_EQ(pricing::upperCase(c.input), c.expected);
}

}  // namespace
