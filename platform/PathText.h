#pragma once
// Paths are bytes everywhere in the program: what the operator typed, what
// Update.ini holds, what the system handed over. Only the calls that open or
// name files turn them into the system's form, and on Windows that form is
// UTF-16. These conversions are the UTF-8 side of that edge.
//
// A UTF-16 name may hold a lone surrogate (Windows allows it); it comes out as
// its three-byte form and goes back unchanged (the "WTF-8" convention), so
// every name the system hands over survives the round trip.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// UTF-16 of UTF-8 bytes (lone surrogates in three-byte form accepted);
// nothing when the bytes are not UTF-8 (8-bit text of a code page, say).
//   example: utf16FromUtf8("Donn\xC3\xA9" "es") -> u"Données"
//   example: utf16FromUtf8("Donn\xE9" "es") -> nothing
std::optional<std::u16string> utf16FromUtf8(std::string_view bytes);

// UTF-8 of UTF-16 units; never fails.
std::string utf8FromUtf16(std::u16string_view units);

} // namespace platform
