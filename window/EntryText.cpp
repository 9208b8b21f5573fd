/*
 * Converts settings entries between their stored bytes and the UTF-8 an edit box shows. The
 * constructor tests the bytes with the strict UTF-8 decoder; bytes that fail are shown through the
 * code page table, one character each. bytesFor goes the other way and relies on the encoding the
 * constructor noted. The table is read in both directions, so its 32 values must stay distinct for
 * a byte to survive the round trip.
 */
#include "window/EntryText.h"

#include <optional>
#include <vector>

namespace window {
namespace {

// Characters of the bytes 0x80 to 0x9F in code page 1252; the unassigned
// 0x81, 0x8D, 0x8F, 0x90 and 0x9D keep their own number.
constexpr char32_t highControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t characterOfByte(unsigned char byte)
{
    // Outside 0x80 to 0x9F the byte's number is its character's number: 0xE9 gives U+00E9, while
    // 0x80 goes through the table to U+20AC.
    return byte >= 0x80 && byte < 0xA0 ? highControls[byte - 0x80] : char32_t(byte);
}

std::optional<char> byteOfCharacter(char32_t code)
{
    for (int i = 0; i < 32; ++i)
        if (highControls[i] == code) return char(0x80 + i);
    // U+0080 to U+009F pass only if the table lists them: U+0081 has a byte, U+0080 has none,
    // because byte 0x80 already stands for U+20AC.
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return char(code);
    return std::nullopt;
}

void appendUtf8(std::string& out, char32_t c)
{
    // U+00E9 takes the two-byte form: 0xC0 | 3 gives 0xC3, and 0x80 | 0x29 gives 0xA9.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The characters of well-formed UTF-8 (no overlong form, no surrogate,
// nothing above U+10FFFF, nothing cut short); nullopt for anything else.
std::optional<std::vector<char32_t>> utf8Characters(const std::string& bytes)
{
    std::vector<char32_t> out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int more = 0;
        char32_t c = 0, least = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            more = 1, c = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            more = 2, c = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            more = 3, c = lead & 0x07, least = 0x10000;
        } else {
            return std::nullopt;
        }
        if (i + std::size_t(more) >= bytes.size() && more > 0) return std::nullopt;  // cut short
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + std::size_t(k)]);
            // This is where most 8-bit text drops out: in "Donn\xE9" "es" the 0xE9 announces two
            // more bytes, but "e" (0x65) is no continuation byte.
            if ((next & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        // The bytes C0 80 decode to 0, below the two-byte least of 0x80, and are refused as
        // overlong.
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
        out.push_back(c);
        i += std::size_t(more) + 1;
    }
    return out;
}

std::string shownByteForByte(const std::string& bytes)
{
    std::string shown;
    shown.reserve(bytes.size() * 2);
    for (char byte : bytes) appendUtf8(shown, characterOfByte(static_cast<unsigned char>(byte)));
    return shown;
}

std::optional<std::string> eightBit(const std::string& text)
{
    const auto characters = utf8Characters(text);
    if (!characters) return std::nullopt;
    std::string bytes;
    bytes.reserve(characters->size());
    for (char32_t c : *characters) {
        const auto byte = byteOfCharacter(c);
        if (!byte) return std::nullopt;
        bytes += *byte;
    }
    return bytes;
}

} // namespace

EntryText::EntryText(std::string bytes) : bytes_(std::move(bytes))
{
    // Bytes that happen to form valid UTF-8 count as UTF-8: C3 A9 shows as one character, not two.
    eightBit_ = !utf8Characters(bytes_);
    shown_ = eightBit_ ? shownByteForByte(bytes_) : bytes_;
}

std::string EntryText::bytesFor(const std::string& text) const
{
    if (text == shown_) return bytes_;
    if (eightBit_) {
        // One character without a code makes the whole text UTF-8; the bytes converted so far are
        // dropped, so the result never mixes encodings.
        if (auto bytes = eightBit(text)) return *bytes;
    }
    return text;
}

std::string readableText(const std::string& bytes) { return EntryText(bytes).shown(); }

} // namespace window
