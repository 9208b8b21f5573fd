#pragma once
// A path given as bytes in the system's own form for std::filesystem, and
// back. POSIX: the same bytes. Windows: converted as every other call here
// converts (see win32/Wide.h), never through path::string() or the
// path(std::string) constructor, which use the code page and fail on names
// it cannot show.
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

std::filesystem::path pathFromBytes(std::string_view bytes);

// UTF-8 on Windows (lone surrogates in their three-byte form).
std::string bytesOfPath(const std::filesystem::path& path);

} // namespace platform
