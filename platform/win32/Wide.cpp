/*
 * Converts between the program's byte texts and UTF-16, and words system error codes. wideText
 * turns to the ANSI code page only when utf16FromUtf8 yields nothing.
 */
#include "Wide.h"

#include "platform/PathText.h"

namespace platform::win32 {

std::wstring wideText(std::string_view bytes)
{
    if (const auto units = utf16FromUtf8(bytes)) return std::wstring(units->begin(), units->end());
    // This call only measures; the second one fills the text. No terminator is counted, because
    // the input length is given.
    const int length = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring text(std::size_t(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), text.data(), length);
    return text;
}

std::string bytesOf(std::wstring_view text) { return utf8FromUtf16(std::u16string(text.begin(), text.end())); }

std::string systemReason(DWORD error)
{
    wchar_t* message = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    // A code without a system message gives length 0 and becomes, for example, "error 12345".
    std::string reason = length ? bytesOf(std::wstring_view(message, length)) : "error " + std::to_string(error);
    ::LocalFree(message);
    // Takes "Access is denied.\r\n" down to "Access is denied".
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' ||
                               reason.back() == '.'))
        reason.pop_back();
    return reason;
}

} // namespace platform::win32
