/*
 * Passes paths and their byte form through the platform layer's conversions, one for each
 * direction.
 */
#include "journal/FileAccess.h"

#include "platform/NativePath.h"

namespace journal::files {

std::string bytesOf(const std::filesystem::path& path) { return platform::bytesOfPath(path); }
std::filesystem::path pathOf(std::string_view bytes) { return platform::pathFromBytes(bytes); }

}  // namespace journal::files
