#pragma once
// The benchmark's work with a database, each in a child process of its own
// (this program started again), so the driver never loads the engine and a
// child's peak memory is not the driver's.
#include <cstdint>
#include <filesystem>
#include <string>

namespace journal_bench {

inline constexpr const char* kVariantFlag = "--variant";

// A store of `rows` PLUs in folder/VURADEZ.GDB, every one under tax code 1
// when `allMatch`, else every other one.
void makeStore(const std::filesystem::path& folder, std::int64_t rows, bool allMatch);

// The repeat guard for the change 6% -> 7%, tax code 1, on that store with
// that journal folder, `rounds` times: the median seconds of one look.
double timeGuard(const std::filesystem::path& store, const std::filesystem::path& journals, int rounds);

// The child's side of both.
int variantMain(int argc, char** argv);

}  // namespace journal_bench
