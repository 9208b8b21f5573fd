/*
 * Writes the program's messages to stderr and folds texts of several lines into one.
 */
#include "cli/Messages.h"

#include <cstdio>

namespace cli {

void tell(std::string_view text)
{
    // A string_view need not end in a zero byte, so the length is passed as the precision.
    std::fprintf(stderr, "%s: %.*s\n", kProgramName, static_cast<int>(text.size()), text.data());
}

std::string oneLine(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    // Line ends at the close of the text are gone by now, so "a\r\nb\n" gives "a; b" without a
    // trailing "; ".
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        if (c == '\n') line += "; ";
        else if (c != '\r') line += c;
    }
    return line;
}

}  // namespace cli
