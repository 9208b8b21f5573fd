#pragma once
// Messages for the operator go to stderr, prefixed with the program's name,
// so that stdout carries only data.
#include <string>
#include <string_view>

namespace cli {

inline constexpr const char* kProgramName = "update-selling-price";

// Text for the terminal with its control characters shown, not obeyed: a
// store name or a message that holds ESC, a carriage return, DEL or a C1
// control (UTF-8 U+0080..U+009F) would otherwise clear the screen, set the
// window's title or overwrite what was written. Each such byte becomes
// "\xHH"; line breaks stay where `keepLineBreaks`.
//   "Store\x1b]0;x\x07" -> "Store\x1b]0;x\x07" as those eleven characters
std::string terminalText(std::string_view text, bool keepLineBreaks = false);

// "update-selling-price: <text>" on stderr (terminalText(), lines kept).
void tell(std::string_view text);

// The engine's messages come as several lines; tables and single-line
// reports need them on one:  "I/O error\n-No such file" -> "I/O error; -No such file"
std::string oneLine(std::string_view text);

}  // namespace cli
