#include "platform/FileStatus.h"

#include "Wide.h"

namespace platform {

bool isRegularFile(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(win32::wideText(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

std::string fileIdentity(const std::string& path)
{
    // No access asked: a file the server holds open can still be looked at.
    const win32::OwnedHandle file(::CreateFileW(win32::wideText(path).c_str(), 0, win32::shareAll, nullptr,
                                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file || !::GetFileInformationByHandle(file.get(), &information)) return {};
    const unsigned long long index =
        (static_cast<unsigned long long>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return std::to_string(information.dwVolumeSerialNumber) + ":" + std::to_string(index);
}

} // namespace platform
