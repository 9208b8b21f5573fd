// Paths cross between the program's bytes and Windows' UTF-16 here: every
// UTF-8 text must arrive whole, anything else must be told apart, and every
// name Windows hands over must come back as it was.
#include <gtest/gtest.h>

#include "platform/PathText.h"

namespace {

using platform::utf16FromUtf8;
using platform::utf8FromUtf16;

TEST(PathText, Utf8AndUtf16StandForTheSameText)
{
    const std::pair<const char*, std::u16string> cases[] = {
        {"", u""},
        {"C:\\QelDev\\NewVorn\\Db", u"C:\\QelDev\\NewVorn\\Db"},
        {"C:\\Donn\xC3\xA9" "es", u"C:\\Donn\u00E9es"},        // two bytes
        {"\xE6\x95\xB0\xE6\x8D\xAE", u"\u6570\u636E"},         // three bytes
        {"\xF0\x9F\x92\xB6.ini", u"\U0001F4B6.ini"},           // four bytes, a surrogate pair
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},                   // the last code point
    };
    for (const auto& [bytes, units] : cases) {
        EXPECT_EQ(utf16FromUtf8(bytes), units) << bytes;
        EXPECT_EQ(utf8FromUtf16(units), bytes) << bytes;
    }
}

TEST(PathText, BytesThatAreNoUtf8AreToldApart)
{
    for (const char* bytes : {"C:\\Donn\xE9" "es",  // code page 1252
                              "\xC0\xAF",            // overlong '/'
                              "\xE0\x80\xAF",        // overlong '/' again
                              "\xE2\x82",            // cut short
                              "\x80",                // a continuation alone
                              "\xF4\x90\x80\x80",    // beyond Unicode
                              "\xF8\x88\x80\x80\x80"})
        EXPECT_EQ(utf16FromUtf8(bytes), std::nullopt) << bytes;
}

TEST(PathText, LoneSurrogatesSurviveTheRoundTrip)
{
    for (const std::u16string& units : {std::u16string(u"a") + char16_t(0xD800) + u"b",
                                        std::u16string(1, char16_t(0xDFFF)),
                                        std::u16string(u"x") + char16_t(0xDC00) + char16_t(0xD800)}) {
        const std::string bytes = utf8FromUtf16(units);
        EXPECT_EQ(utf16FromUtf8(bytes), units);
    }
}

} // namespace
