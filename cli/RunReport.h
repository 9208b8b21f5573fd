#pragma once
// The record of an apply run (--report FILE): one CSV record (RFC 4180) per
// store, in the order the stores were named, for scripts and head office:
//   store,database,outcome,changed,seconds,journal,message,run
//   Store 7,10.1.2.7/3051:/data/VURADEZ.GDB,applied,1234,12.3,/srv/journal/pass-....csv,"applied, journal pass-....csv",20261214T200311Z-k3x9qa8m
// outcome is applied, skipped or failed (a store stopped by Ctrl-C or never
// started is failed there); changed is empty unless applied;
// run is the run's id (RunId.h), the same on every record and in every journal.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/OutputFile.h"
#include "cli/StoreTarget.h"

namespace cli {

struct StoreOutcome {
    // Stopped: by Ctrl-C; NotStarted: Ctrl-C came before its turn.
    enum Kind { Applied, Skipped, Failed, Stopped, NotStarted } kind = Failed;
    std::int64_t changed = 0;
    double seconds = 0;
    std::string text;               // as the table's OUTCOME column says it
    std::filesystem::path journal;  // empty when none was written

    // The store is not as the run asked: it failed, was stopped or never started.
    bool fellShort() const { return kind != Applied && kind != Skipped; }
};

// A store's time as the table and the report give it: "12.3".
std::string secondsText(double seconds);

// Writes and commits the report; throws std::runtime_error when it cannot.
void writeRunReport(OutputFile& file, const std::vector<StoreTarget>& stores, const std::vector<StoreOutcome>& outcomes,
                    const std::string& runId);

// What the report at `file` tells of its run: the run column of its records,
// and the file names of its journals in the order of its records (the order
// the stores were named). Throws std::runtime_error when it is no report or
// names no run.
struct ReportedRun {
    std::string id;
    std::vector<std::string> journals;
};
ReportedRun runOfReport(const std::filesystem::path& file);

}  // namespace cli
