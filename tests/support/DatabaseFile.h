#pragma once

#include <filesystem>

namespace test_support {

// Makes a new, empty database file in-process as SYSDBA: dialect 3,
// character set NONE, page size 8192, and forced writes off, since a
// throwaway file gains nothing from a disk wait on every commit.
// Throws firebird::DatabaseError with the engine's message.
void createDatabaseFile(const std::filesystem::path& file);

}  // namespace test_support
