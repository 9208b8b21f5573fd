#include "platform/FirebirdClient.h"

#include "platform/ThisProcess.h"

#include <string>

#include <windows.h>

#include "Wide.h"

namespace platform {
namespace {

constexpr const char* entryName = "fb_get_master_interface";
constexpr const char* whatToInstall =
    "install the 64-bit Firebird 3 client, or copy fbclient.dll from the store's Firebird folder "
    "(the 64-bit one) beside the program";

std::wstring programFolder()
{
    const std::wstring path = win32::wideText(programFile());
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? L"." : path.substr(0, separator);
}

} // namespace

FirebirdMasterEntry firebirdMasterEntry()
{
    const std::wstring folder = programFolder();
    const std::wstring beside = folder + L"\\fbclient.dll";
    // Beside the program first, with its own folder searched for what it
    // needs in turn (its plug-ins, the C runtime it came with).
    HMODULE client = ::LoadLibraryExW(beside.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    const DWORD besideError = ::GetLastError();
    // One that is there but will not load (a 32-bit one, say) must not be
    // passed over for another somewhere else.
    if (!client && ::GetFileAttributesW(beside.c_str()) != INVALID_FILE_ATTRIBUTES)
        throw FirebirdClientMissing(win32::bytesOf(beside) + " cannot be loaded (" +
                                    win32::systemReason(besideError) + "): " + whatToInstall + ".");
    if (!client) client = ::LoadLibraryW(L"fbclient.dll");
    if (!client)
        throw FirebirdClientMissing("The Firebird client fbclient.dll was found neither beside the program (in " +
                                    win32::bytesOf(folder) + ") nor on the system's search path: " + whatToInstall +
                                    ".");
    const FARPROC entry = ::GetProcAddress(client, entryName);
    if (!entry) {
        std::wstring loaded(MAX_PATH, L'\0');
        loaded.resize(::GetModuleFileNameW(client, loaded.data(), DWORD(loaded.size())));
        throw FirebirdClientMissing(win32::bytesOf(loaded) + " has no " + entryName +
                                    ": it is older than Firebird 3; " + whatToInstall + ".");
    }
    return reinterpret_cast<FirebirdMasterEntry>(reinterpret_cast<void (*)()>(entry));
}

} // namespace platform
