/*
 * Finds the user's local application data folder, used for both data and configuration, and throws
 * SystemError when Windows reports a failure.
 */
#include "platform/UserFolders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "Wide.h"
#include "platform/SystemError.h"

namespace platform {

std::string userDataFolder()
{
    wchar_t* folder = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder);
    // Copied out before the buffer is freed; the throw waits until after the free, which failure
    // needs too.
    const std::string bytes = SUCCEEDED(result) ? win32::bytesOf(folder) : std::string();
    ::CoTaskMemFree(folder);
    if (FAILED(result)) throw SystemError(win32::systemReason(DWORD(result)));
    return bytes;
}

const char* userDataFolderShown() { return "%LOCALAPPDATA%"; }

std::string userConfigFolder() { return userDataFolder(); }

} // namespace platform
