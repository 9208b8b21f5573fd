#pragma once
// Messages for the operator go to stderr, prefixed with the program's name,
// so that stdout carries only data.
#include <string>
#include <string_view>

namespace cli {

inline constexpr const char* kProgramName = "update-selling-price";

// "update-selling-price: <text>" on stderr.
void tell(std::string_view text);

// The engine's messages come as several lines; tables and single-line
// reports need them on one:  "I/O error\n-No such file" -> "I/O error; -No such file"
std::string oneLine(std::string_view text);

}  // namespace cli
