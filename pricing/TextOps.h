#pragma once
// Text helpers for statements and entries. Texts are 8-bit characters.

#include <string>
#include <string_view>

namespace pricing {

// Drops every character with code 32 or less (blank, tab, line breaks, NUL,
// other controls) from both ends; characters above 127 stay.
//   example: trim("\t a b \r\n") -> "a b"
//   example: trim("   ") -> ""
std::string trim(std::string_view text);

// The text as an SQL string literal.
//   example: quoted("O'Brien") -> "'O''Brien'"
//   example: quoted("") -> "''"
std::string quoted(std::string_view text);

// a-z to A-Z; every other character, accented letters included, unchanged.
//   example: upperCase("n\xe9") -> "N\xe9"
std::string upperCase(std::string_view text);

}  // namespace pricing
