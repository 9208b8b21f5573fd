#pragma once
// Whether a person sits at the program's standard streams, how large the
// window they look at is, and what they type. On Windows a terminal is a
// console.
#include <cstddef>
#include <optional>
#include <string>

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

enum class Echo { Shown, Hidden };

// The next line of standard input without its line end (LF or CR LF), in
// UTF-8: what is typed at a Windows console is converted, anything else
// comes as its bytes. Reads no further than that line. A line longer than
// `limit` bytes comes back cut to limit + 1 bytes. Nothing when the input
// ends before any byte, or once an interrupt came (its handler has run by
// then: see Interrupt.h). Hidden: what is typed at a terminal is not shown
// meanwhile. Throws SystemError when the input cannot be read.
std::optional<std::string> readInputLine(Echo echo, std::size_t limit);

} // namespace platform
