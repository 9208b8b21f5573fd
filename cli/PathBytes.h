#pragma once
// Paths as the operator types and reads them: UTF-8 bytes (on POSIX the
// system's own bytes), turned into the system's form only here, never
// through path::string() or path(std::string), which use Windows' code page.
#include <filesystem>
#include <string>
#include <string_view>

namespace cli {

std::filesystem::path pathOf(std::string_view typed);
std::string shown(const std::filesystem::path& path);

}  // namespace cli
