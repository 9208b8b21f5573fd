/*
 * Reads one line from stdin, whether that is a console, a pipe or a file, and tells if a standard
 * stream is a console and how large its window is. readInputLine picks the reader by whether
 * GetConsoleMode accepts the handle, while EchoOff covers the whole read. Both readers return
 * nullopt when an interrupt is seen or the input ends with nothing read. A result longer than
 * limit tells the caller that the line was too long.
 */
#include "platform/Terminal.h"

#include "InterruptWake.h"
#include "Wide.h"
#include "platform/SystemError.h"

namespace platform {
namespace {

HANDLE handleOf(StandardStream stream)
{
    switch (stream) {
    case StandardStream::Input: return ::GetStdHandle(STD_INPUT_HANDLE);
    case StandardStream::Output: return ::GetStdHandle(STD_OUTPUT_HANDLE);
    case StandardStream::Error: break;
    }
    return ::GetStdHandle(STD_ERROR_HANDLE);
}

// While it lives, the console on stdin (if any) shows nothing typed.
class EchoOff {
public:
    EchoOff(HANDLE input, bool wanted) : input_(input)
    {
        // On a pipe or file GetConsoleMode fails, active_ stays false and the destructor leaves
        // the handle alone.
        if (wanted && ::GetConsoleMode(input, &saved_))
            active_ = ::SetConsoleMode(input, saved_ & ~DWORD(ENABLE_ECHO_INPUT));
    }
    ~EchoOff()
    {
        if (active_) ::SetConsoleMode(input_, saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    HANDLE input_;
    DWORD saved_ = 0;
    bool active_ = false;
};

// Ctrl-C ends a console read at once, while its handler runs on a thread of
// its own: give the handler time to be done.
bool interruptEndedTheRead()
{
    // The wait is capped at 1000 ms, so a read that ended for another reason is delayed but never
    // stuck.
    if (const HANDLE wake = win32::interruptWake) ::WaitForSingleObject(wake, 1000);
    return win32::interruptCame;
}

std::optional<std::string> readConsoleLine(HANDLE console, std::size_t limit)
{
    std::wstring typed;
    for (;;) {
        if (win32::interruptCame) return std::nullopt;
        const HANDLE wake = win32::interruptWake;
        const HANDLE waits[2] = {console, wake};
        // Without a wake handle the count of 1 leaves the null entry out of the wait; index 1 is
        // the wake handle.
        if (::WaitForMultipleObjects(wake ? 2 : 1, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1)
            return std::nullopt;
        wchar_t chunk[256];
        DWORD got = 0;
        if (!::ReadConsoleW(console, chunk, 256, &got, nullptr) || got == 0) {
            if (interruptEndedTheRead()) return std::nullopt;
            break;  // the console's end
        }
        typed.append(chunk, got);
        // A line longer than 256 units comes in several chunks, so reading goes on until a newline
        // or past the limit.
        if (typed.find(L'\n') != std::wstring::npos || typed.size() > limit) break;
    }
    if (typed.empty()) return std::nullopt;
    typed = typed.substr(0, typed.find(L'\n'));
    if (!typed.empty() && typed.back() == L'\r') typed.pop_back();
    std::string line = win32::bytesOf(typed);
    // UTF-8 can need more bytes than there were units, so the limit is applied again; the one
    // extra byte marks the line as too long.
    if (line.size() > limit) line.resize(limit + 1);
    return line;
}

std::optional<std::string> readByteLine(HANDLE input, std::size_t limit)
{
    std::string line;
    while (line.size() <= limit) {
        if (win32::interruptCame) return std::nullopt;
        char byte;
        DWORD got = 0;
        // Single-byte reads leave everything after the newline for the next call.
        if (!::ReadFile(input, &byte, 1, &got, nullptr)) {
            // A pipe whose writer has closed reports an error, which counts as the end of input
            // here.
            if (::GetLastError() != ERROR_BROKEN_PIPE) throw SystemError(win32::systemReason(::GetLastError()));
            got = 0;
        }
        if (got == 0 && line.empty()) return std::nullopt;
        if (got == 0 || byte == '\n') break;
        line += byte;
    }
    // An overlong line keeps its '\r': dropping it would bring the size back to limit and hide the
    // excess.
    if (!line.empty() && line.back() == '\r' && line.size() <= limit) line.pop_back();
    return line;
}

} // namespace

bool isTerminal(StandardStream stream)
{
    DWORD mode = 0;
    return ::GetConsoleMode(handleOf(stream), &mode) != 0;
}

std::optional<TerminalSize> terminalSize(StandardStream stream)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!::GetConsoleScreenBufferInfo(handleOf(stream), &info)) return std::nullopt;
    // The window's edges are inclusive, so columns 0 to 119 make a width of 120.
    return TerminalSize{info.srWindow.Right - info.srWindow.Left + 1, info.srWindow.Bottom - info.srWindow.Top + 1};
}

std::optional<std::string> readInputLine(Echo echo, std::size_t limit)
{
    const HANDLE input = handleOf(StandardStream::Input);
    const EchoOff hidden(input, echo == Echo::Hidden);
    DWORD mode = 0;
    if (::GetConsoleMode(input, &mode)) return readConsoleLine(input, limit);
    return readByteLine(input, limit);
}

} // namespace platform
