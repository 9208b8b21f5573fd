// An entry's bytes, the text a box shows for them, and the bytes saved back:
// untouched text must give the very bytes it came from, whatever they are.
#include "window/EntryText.h"

#include <gtest/gtest.h>

namespace {

using window::EntryText;

TEST(EntryText, ShowsBytesReadablyAndGivesThemBackUntouched)
{
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\Donn\xE9" "es", "C:\\Données"},                  // 8-bit, as older installs wrote it
        {"C:\\Donn\xC3\xA9" "es", "C:\\Données"},              // the same in UTF-8
        {"/srv/db", "/srv/db"},
        {"", ""},
        {"\x80\x81\x96\x9F", "€\u0081–Ÿ"},                     // 1252's own characters; 0x81 is unassigned
        {"\xEF\xBB\xBF" "x", "\uFEFFx"},                       // a mark inside a value is text
        {"caf\xC3", "cafÃ"},                                   // UTF-8 cut short
        {"\xC0\xAF", "À¯"},                                    // overlong: not UTF-8
        {"\xED\xA0\x80", "í\u00A0€"},                          // an encoded surrogate: not UTF-8
        {"\xF4\x90\x80\x80", "ô\u0090€€"},                     // above U+10FFFF: not UTF-8
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},              // four bytes, well formed
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [bytes, shown] : cases) {
        const EntryText entry(bytes);
        EXPECT_EQ(entry.shown(), shown) << bytes;
        EXPECT_EQ(entry.bytesFor(shown), bytes) << bytes;
        EXPECT_EQ(window::readableText(bytes), shown) << bytes;
    }
}

TEST(EntryText, EveryByteHasItsOwnCharacter)
{
    std::string all;
    for (int b = 0; b < 256; ++b) all += char(b);
    const EntryText entry(all);
    EXPECT_EQ(entry.bytesFor(entry.shown()), all);
    // Edited, each character still maps back to its own byte.
    EXPECT_EQ(entry.bytesFor(entry.shown() + "!"), all + "!");
}

TEST(EntryText, EditedTextKeepsTheEncodingItsEntryWasReadIn)
{
    struct Case {
        std::string original;
        std::string edited;
        std::string saved;
    };
    const Case cases[] = {
        {"C:\\Donn\xE9" "es", "C:\\Données 2", "C:\\Donn\xE9" "es 2"},
        {"C:\\Donn\xE9" "es", "€ – ž", "\x80 \x96 \x9E"},
        {"C:\\Donn\xE9" "es", "C:\\Ωmega", "C:\\Ωmega"},   // no 8-bit code: all of it UTF-8
        {"C:\\Donn\xE9" "es", "\u0080", "\xC2\x80"},       // no character of 1252
        {"C:\\Donn\xC3\xA9" "es", "C:\\Donnée", "C:\\Donn\xC3\xA9" "e"},
        {"6", "é", "\xC3\xA9"},
        {"", "x", "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EntryText(c.original).bytesFor(c.edited), c.saved) << c.original;
    }
    EXPECT_EQ(EntryText().bytesFor("ü"), "\xC3\xBC");  // filled from nothing: UTF-8
}

} // namespace
