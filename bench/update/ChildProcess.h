#pragma once
// Runs one variant in a child process of its own (this program, started
// again), so each variant starts from a clean engine and its peak resident
// memory is its own.
#include "BenchSettings.h"

#include <filesystem>
#include <string>

namespace update_bench {

struct ChildOutcome {
    bool ok = false;
    RunResult result;
    long peakResidentKiB = 0;
    std::string failure;  // why it did not finish
};

inline constexpr const char* kChildFlag = "--variant";

ChildOutcome runInChild(const std::string& variant, const std::filesystem::path& databaseFile);

// The child's side: runs the named variant and prints its result for the parent.
int childMain(const std::string& variant, const std::filesystem::path& databaseFile);

}  // namespace update_bench
