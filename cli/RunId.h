#pragma once
// The id of one run of the command line (an apply, a revert): its start in
// UTC, so that ids sort by time whatever the machine's zone, and a random
// part, so that two machines starting in the same second differ.
//   20261214T200311Z-k3x9qa8m
#include <string>

#include "journal/Journal.h"

namespace cli {

// A new run, starting now: its id and its local start time.
journal::RunStamp newRun();

// Whether `text` has the form of a run id (rather than a file name).
bool isRunId(const std::string& text);

}  // namespace cli
