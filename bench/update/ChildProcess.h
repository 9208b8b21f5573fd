#pragma once
// Runs one variant in a child process of its own (this program, started
// again), so each variant starts from a clean engine and its peak resident
// memory is its own.
#include "BenchSettings.h"

#include <string>
#include <vector>

namespace update_bench {

struct ChildOutcome {
    bool ok = false;
    RunResult result;
    long peakResidentKiB = 0;
    std::string failure;  // why it did not finish
};

inline constexpr const char* kChildFlag = "--variant";

// `target` is a database file, or a connection string for the variants that
// go through a server; `environment` (NAME=value) is added to the child's.
ChildOutcome runInChild(const std::string& variant, const std::string& target,
                        const std::vector<std::string>& environment = {});

// The child's side: runs the named variant and prints its result for the parent.
int childMain(const std::string& variant, const std::string& target);

}  // namespace update_bench
