#pragma once
// A pass (or a revert) marks itself as running while it runs, so that the
// repeat guard of another program using the same journal folder sees it: a
// file beside its journal, "pass-....running" for "pass-....csv", holding
// what the journal's trailer will say of the pass (database, change, start,
// program, machine and process), locked for as long as the pass runs. A mark
// whose lock is free was left by a program that died and means nothing.
#include <filesystem>
#include <vector>

#include "journal/FileAccess.h"
#include "journal/Journal.h"

namespace journal {

class RunningMark {
public:
    // Marks the pass of `info` (whose file is the journal's) as running;
    // throws JournalError when the mark cannot be written. Made under the
    // journal lock of its database (see JournalLock.h).
    explicit RunningMark(const JournalInfo& info);
    // Removes the mark: the pass is over.
    ~RunningMark();
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    std::filesystem::path file_;
    files::Handle handle_;
};

// The mark's file name for a journal file.
std::filesystem::path markOf(const std::filesystem::path& journalFile);

// The passes of the folder that are running now, each as its mark tells
// (file: its journal). Marks left by programs that died are removed when
// `removeStale` (safe at any time: a mark is locked before it is in place).
std::vector<JournalInfo> runningPasses(const std::filesystem::path& folder, bool removeStale = false);

}  // namespace journal
