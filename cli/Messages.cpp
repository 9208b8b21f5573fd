/*
 * Makes text fit for the terminal or for a single line. tell() passes what it prints through
 * terminalText(), so callers need not escape first.
 */
#include "cli/Messages.h"

#include <cstdio>

namespace cli {

std::string terminalText(std::string_view text, bool keepLineBreaks)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    const auto escape = [&](unsigned char c) {
        shown += "\\x";
        // High half first, then low: 0x1b gives "1" and "b".
        shown += kDigits[c >> 4];
        shown += kDigits[c & 0xF];
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        // Both bytes are escaped and the second skipped. Other bytes from 0x80 up pass unchanged,
        // so UTF-8 names stay readable.
        if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            escape(c);
            escape(next);
            ++i;
        } else if ((c < 0x20 && !(c == '\n' && keepLineBreaks)) || c == 0x7F) {
            escape(c);
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

void tell(std::string_view text)
{
    const std::string shown = terminalText(text, true);
    std::fprintf(stderr, "%s: %s\n", kProgramName, shown.c_str());
}

// Trailing line breaks go first, otherwise the result would end in "; ".
std::string oneLine(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        if (c == '\n') line += "; ";
        else if (c != '\r') line += c;
    }
    return line;
}

}  // namespace cli
