#pragma once
// Whether a person sits at the program's standard streams, and how large the
// window they look at is. On Windows a terminal is a console.
#include <optional>

namespace platform {

enum class StandardStream { Input, Output, Error };

bool isTerminal(StandardStream stream);

struct TerminalSize {
    int columns;
    int rows;
};
// The visible window of the terminal on `stream`; nothing when it is no
// terminal or will not say.
std::optional<TerminalSize> terminalSize(StandardStream stream);

} // namespace platform
