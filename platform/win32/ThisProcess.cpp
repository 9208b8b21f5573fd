/*
 * Gives the machine's host name and the process id; a failed name lookup yields an empty string,
 * not an exception.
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

} // namespace platform
