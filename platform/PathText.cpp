/*
 * Converts between UTF-8 and UTF-16 by hand, one code point per turn of each loop, with no state
 * shared between the two functions. The decoder checks strictly and gives up at the first bad
 * byte. The encoder accepts whatever units it is given.
 */
#include "platform/PathText.h"

namespace platform {

std::optional<std::u16string> utf16FromUtf8(std::string_view bytes)
{
    std::u16string units;
    units.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        int length;
        char32_t code;
        // The lead byte fixes the length. 0x80 to 0xC1 are continuation bytes or overlong leads,
        // and from 0xF5 up the code would pass 0x10FFFF, so these end the conversion.
        if (lead < 0x80) length = 1, code = lead;
        else if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
        else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F;
        else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07;
        else return std::nullopt;
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (bytes.size() - i < std::size_t(length)) return std::nullopt;
        for (int k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            // Each further byte adds six bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms and code points beyond Unicode are no UTF-8.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
            return std::nullopt;
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600: the upper ten bits give D83D, the lower ten DE00.
            code -= 0x10000;
            units += char16_t(0xD800 + (code >> 10));
            units += char16_t(0xDC00 + (code & 0x3FF));
        } else {
            units += char16_t(code);  // a surrogate stays the lone unit it stood for
        }
        i += std::size_t(length);
    }
    return units;
}

std::string utf8FromUtf16(std::u16string_view units)
{
    std::string bytes;
    bytes.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t code = units[i];
        // Only a high surrogate directly followed by a low one is joined, and ++i then consumes
        // the second unit. Any other surrogate falls through to the three-byte form.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF)
            code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
        if (code < 0x80) {
            bytes += char(code);
        } else if (code < 0x800) {
            bytes += char(0xC0 | (code >> 6));
            bytes += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            bytes += char(0xE0 | (code >> 12));
            bytes += char(0x80 | ((code >> 6) & 0x3F));
            bytes += char(0x80 | (code & 0x3F));
        } else {
            bytes += char(0xF0 | (code >> 18));
            bytes += char(0x80 | ((code >> 12) & 0x3F));
            bytes += char(0x80 | ((code >> 6) & 0x3F));
            bytes += char(0x80 | (code & 0x3F));
        }
    }
    return bytes;
}

} // namespace platform
