#pragma once
// Whether the engine waits for the disk on every page write of a database
// file. Firebird creates files with forced writes on, and a back office keeps
// them that way; the test fixture turns them off to save time.
#include <filesystem>

namespace update_bench {

void setForcedWrites(const std::filesystem::path& databaseFile, bool on);

}  // namespace update_bench
