/*
 * Asks Windows for the host name, process id and program path; a failed text query gives an empty
 * text.
 */
#include "platform/ThisProcess.h"

#include "Wide.h"

namespace platform {

std::string hostName()
{
    wchar_t name[256];
    DWORD length = 256;
    if (!::GetComputerNameExW(ComputerNameDnsHostname, name, &length)) return {};
    return win32::bytesOf(std::wstring_view(name, length));
}

std::int64_t processId() { return ::GetCurrentProcessId(); }

std::string programFile()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) return {};
        // A cut path reports the full buffer size, so only a strictly smaller length is complete;
        // otherwise 260 grows to 520 and so on.
        if (length < path.size()) return win32::bytesOf(std::wstring_view(path.data(), length));
        path.resize(path.size() * 2);
    }
}

} // namespace platform
