/*
 * Tells from a path's attributes whether it names something that exists and is neither folder nor
 * device.
 */
#include "platform/FileStatus.h"

#include "Wide.h"

namespace platform {

bool isRegularFile(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(win32::wideText(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

} // namespace platform
