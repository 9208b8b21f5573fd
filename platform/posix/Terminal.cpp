/*
 * Tells whether a standard stream is a terminal and how large it is, and reads one line from stdin
 * in a way an interrupt can break off. readInputLine keeps echo off for its own duration if asked,
 * and calls inputBeforeInterrupt before each one-byte read. That wait watches stdin together with
 * the flag and descriptor shared through InterruptWake.h.
 */
#include "platform/Terminal.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "InterruptWake.h"
#include "platform/SystemError.h"

namespace platform {
namespace {

int descriptorOf(StandardStream stream)
{
    switch (stream) {
    case StandardStream::Input: return STDIN_FILENO;
    case StandardStream::Output: return STDOUT_FILENO;
    case StandardStream::Error: break;
    }
    return STDERR_FILENO;
}

// While it lives, the terminal on stdin (if any) shows nothing typed.
class EchoOff {
public:
    explicit EchoOff(bool wanted)
    {
        // If stdin is no terminal or its settings cannot be read, active_ stays false and the
        // destructor changes nothing.
        if (!wanted || !::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &saved_) != 0) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also discards input not yet read, so keys typed while echo was still on do not
        // enter the hidden line.
        active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff()
    {
        if (active_) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

// Until stdin has something to read (or its end): false when an interrupt
// came first.
bool inputBeforeInterrupt()
{
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {posix::interruptWake.load(), POLLIN, 0}};
    for (;;) {
        // Looked at before every wait, so an interrupt that broke poll off with EINTR is noticed
        // after the continue.
        if (posix::interruptCame) return false;
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return true;  // let the read tell
        }
        // Checked before stdin, so the interrupt wins when both are ready.
        if (fds[1].revents) return false;
        if (fds[0].revents) return true;
    }
}

} // namespace

bool isTerminal(StandardStream stream) { return ::isatty(descriptorOf(stream)) == 1; }

std::optional<TerminalSize> terminalSize(StandardStream stream)
{
    winsize size{};
    if (::ioctl(descriptorOf(stream), TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return std::nullopt;
    return TerminalSize{size.ws_col, size.ws_row};
}

std::optional<std::string> readInputLine(Echo echo, std::size_t limit)
{
    const EchoOff hidden(echo == Echo::Hidden);
    std::string line;
    // A byte at a time: whatever follows the line stays for the next reader.
    while (line.size() <= limit) {
        if (!inputBeforeInterrupt()) return std::nullopt;
        char byte;
        const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got < 0) throw SystemError(std::strerror(errno));
        // End of input gives no line only when nothing was read; a last line without a newline is
        // still returned, and an empty line is an empty string.
        if (got == 0 && line.empty()) return std::nullopt;
        if (got == 0 || byte == '\n') break;
        line += byte;
    }
    // With a limit of 8 the loop stops at 9 bytes and leaves the rest unread, so a result longer
    // than the limit never reached its newline and keeps its last byte.
    if (!line.empty() && line.back() == '\r' && line.size() <= limit) line.pop_back();
    return line;
}

} // namespace platform
