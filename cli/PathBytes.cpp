/*
 * Converts paths to and from bytes, handing both directions to the platform layer.
 */
#include "cli/PathBytes.h"

#include "platform/NativePath.h"

namespace cli {

std::filesystem::path pathOf(std::string_view typed) { return platform::pathFromBytes(typed); }

std::string shown(const std::filesystem::path& path) { return platform::bytesOfPath(path); }

}  // namespace cli
