// An entry's bytes, the text a box shows for them, and the bytes saved back:
// untouched text must give the very bytes it came from, whatever they are.
#include "app/EntryText.h"

#include <gtest/gtest.h>

namespace {

using app::EntryText;
using namespace Qt::StringLiterals;

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

TEST(EntryText, ShowsBytesReadablyAndGivesThemBackUntouched)
{
    const std::pair<std::string, QString> cases[] = {
        {"C:\\Donn\xE9" "es", u"C:\\Données"_s},                  // 8-bit, as older installs wrote it
        {"C:\\Donn\xC3\xA9" "es", u"C:\\Données"_s},              // the same in UTF-8
        {"/srv/db", "/srv/db"},
        {"", ""},
        {"\x80\x81\x96\x9F", u"€\u0081–Ÿ"_s},                     // 1252's own characters; 0x81 is unassigned
        {"\xEF\xBB\xBF" "x", u"\uFEFFx"_s},                       // a mark inside a value is text
        {"caf\xC3", u"cafÃ"_s},                                   // UTF-8 cut short
        {"\xC0\xAF", u"À¯"_s},                                    // overlong: not UTF-8
        {"\xED\xA0\x80", u"í\u00A0€"_s},                          // an encoded surrogate: not UTF-8
        {std::string("a\0b", 3), u"a\0b"_s},
    };
    for (const auto& [bytes, shown] : cases) {
        const EntryText entry(bytes);
        EXPECT_EQ(entry.shown(), shown) << bytes;
        EXPECT_EQ(entry.bytesFor(shown), bytes) << bytes;
    }
}

TEST(EntryText, EveryByteHasItsOwnCharacter)
{
    std::string all;
    for (int b = 0; b < 256; ++b) all += char(b);
    const EntryText entry(all);
    ASSERT_EQ(entry.shown().size(), 256);
    EXPECT_EQ(entry.bytesFor(entry.shown()), all);
    // Edited, each character still maps back to its own byte.
    EXPECT_EQ(entry.bytesFor(entry.shown() + "!"), all + "!");
}

TEST(EntryText, EditedTextKeepsTheEncodingItsEntryWasReadIn)
{
    struct Case {
        std::string original;
        QString edited;
        std::string saved;
    };
    const Case cases[] = {
        {"C:\\Donn\xE9" "es", u"C:\\Données 2"_s, "C:\\Donn\xE9" "es 2"},
        {"C:\\Donn\xE9" "es", u"€ – ž"_s, "\x80 \x96 \x9E"},
        {"C:\\Donn\xE9" "es", u"C:\\Ωmega"_s, utf8(u"C:\\Ωmega"_s)},   // no 8-bit code: all of it UTF-8
        {"C:\\Donn\xE9" "es", u"\u0080"_s, "\xC2\x80"},                // no character of 1252
        {"C:\\Donn\xC3\xA9" "es", u"C:\\Donnée"_s, "C:\\Donn\xC3\xA9" "e"},
        {"6", u"é"_s, "\xC3\xA9"},
        {"", u"x"_s, "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EntryText(c.original).bytesFor(c.edited), c.saved) << c.original;
    }
    EXPECT_EQ(EntryText().bytesFor(u"ü"_s), "\xC3\xBC");  // filled from nothing: UTF-8
}

} // namespace
