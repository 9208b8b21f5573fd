/*
 * Converts paths to byte strings and back by way of Windows' wide text.
 */
#include "platform/NativePath.h"

#include "Wide.h"

namespace platform {

std::filesystem::path pathFromBytes(std::string_view bytes) { return std::filesystem::path(win32::wideText(bytes)); }

std::string bytesOfPath(const std::filesystem::path& path) { return win32::bytesOf(path.native()); }

} // namespace platform
