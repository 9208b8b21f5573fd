/*
 * Copies the bytes both ways, since a POSIX path is already a byte string.
 */
#include "platform/NativePath.h"

namespace platform {

std::filesystem::path pathFromBytes(std::string_view bytes) { return std::filesystem::path(std::string(bytes)); }

std::string bytesOfPath(const std::filesystem::path& path) { return path.native(); }

} // namespace platform
