#pragma once
// The window's texts: UTF-16 on screen, UTF-8 for the shared code.
#include <string>

#include "platform/PathText.h"

namespace winapp {

// Bytes that are no UTF-8 show as nothing; the flow hands over UTF-8 only.
inline std::wstring wide(const std::string& utf8)
{
    const std::u16string units = platform::utf16FromUtf8(utf8).value_or(std::u16string());
    return std::wstring(units.begin(), units.end());
}

inline std::string utf8(const std::wstring& text)
{
    return platform::utf8FromUtf16(std::u16string(text.begin(), text.end()));
}

} // namespace winapp
