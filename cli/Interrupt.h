#pragma once
// Ctrl-C (or SIGTERM) during the passes: every running pass stops after its
// current row and rolls back, stores not yet begun are not begun, and the
// program still reports what happened. A second Ctrl-C ends it at once.
namespace cli {

void stopOnInterrupt();
bool interrupted();

}  // namespace cli
