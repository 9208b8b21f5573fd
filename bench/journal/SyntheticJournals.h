#pragma once
// A head office's journal folder, written fast: journals as the program
// writes them (header row, rows, trailer), of other stores and other
// changes, committed, so that history and the guard have them all to read.
#include <cstdint>
#include <filesystem>

namespace journal_bench {

// `count` journals of `rows` price rows each; skipped when the folder
// already holds them from an earlier run (a file "made" says how many).
void writeSyntheticJournals(const std::filesystem::path& folder, int count, std::int64_t rows);

}  // namespace journal_bench
