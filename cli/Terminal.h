#pragma once
// The operator's terminal: whether there is one to ask, asking, and its width.
#include <string>

namespace cli {

// stdin and stderr are both terminals: a person can be asked.
bool canAsk();
// stderr is a terminal: progress can be redrawn in place.
bool stderrIsTerminal();
struct TerminalSize {
    int columns = 80;
    int rows = 24;
};
// Of the terminal on stderr; 80 x 24 when unknown.
TerminalSize terminalSize();

// Throws UsageError when changes would need a confirmation that nobody can
// give: no --yes and no terminal. Checked before anything is connected.
void requireConsentPossible(bool yes);

// With --yes: true at once. Otherwise shows the question on stderr and reads
// one answer from stdin; only "y" or "yes" (any case) agrees.
bool confirm(const std::string& question, bool yes);

}  // namespace cli
