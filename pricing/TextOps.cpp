/*
 * Trims, quotes and upper-cases text byte by byte into new strings, independent of the locale.
 */
#include "pricing/TextOps.h"

namespace pricing {

namespace {
// Where char is signed, bytes above 127 are negative and would pass the test without the cast.
bool isTrimmed(char c) { return static_cast<unsigned char>(c) <= 32; }
}  // namespace

std::string trim(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isTrimmed(text[begin]))
        ++begin;
    while (end > begin && isTrimmed(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::string quoted(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + 2);
    result += '\'';
    for (const char c : text) {
        // Doubling keeps an embedded quote from ending the literal early.
        if (c == '\'')
            result += '\'';
        result += c;
    }
    result += '\'';
    return result;
}

std::string upperCase(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

}  // namespace pricing
