// Progress is redrawn and questions are asked only where a person looks: a
// pipe is no terminal; a terminal tells its size.
#include <gtest/gtest.h>

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "platform/Terminal.h"

namespace {

using platform::StandardStream;

#ifdef _WIN32
// Puts `handle` in place of standard error while it lives.
class StandardErrorAs {
public:
    // The old handle is read before the new one is set. Neither is duplicated or closed here:
    // `handle` stays the caller's to close.
    explicit StandardErrorAs(HANDLE handle) : saved_(::GetStdHandle(STD_ERROR_HANDLE)) { ::SetStdHandle(STD_ERROR_HANDLE, handle); }
    ~StandardErrorAs() { ::SetStdHandle(STD_ERROR_HANDLE, saved_); }

private:
    HANDLE saved_;
};

TEST(Terminal, APipeIsNoTerminal)
{
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    {
        // The inner block puts standard error back before the pipe is closed, so it never refers
        // to a closed handle.
        StandardErrorAs pipe(writeEnd);
        EXPECT_FALSE(platform::isTerminal(StandardStream::Error));
        EXPECT_FALSE(platform::terminalSize(StandardStream::Error));
    }
    ::CloseHandle(readEnd);
    ::CloseHandle(writeEnd);
}
#else
// Puts `fd` in place of standard error while it lives.
class StandardErrorAs {
public:
    // dup2 closes what descriptor 2 stood for, so a duplicate is taken first to have something to
    // restore.
    explicit StandardErrorAs(int fd) : saved_(::dup(STDERR_FILENO))
    {
        // Text still buffered belongs to the old standard error and must go out before the switch.
        std::fflush(stderr);
        ::dup2(fd, STDERR_FILENO);
    }
    // Restores descriptor 2, then closes the duplicate, which this object owns; `fd` stays the
    // caller's.
    ~StandardErrorAs()
    {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }

private:
    int saved_;
};

TEST(Terminal, APipeIsNoTerminal)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    {
        StandardErrorAs pipe(ends[1]);
        EXPECT_FALSE(platform::isTerminal(StandardStream::Error));
        EXPECT_FALSE(platform::terminalSize(StandardStream::Error));
    }
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST(Terminal, ATerminalTellsItsSize)
{
    // A pseudo-terminal lets the test run where no real one is attached. O_NOCTTY keeps it from
    // becoming the process's controlling terminal.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    // The other end can be opened only after grantpt and unlockpt.
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    // winsize takes rows first, then columns. The two differ, so swapping them would show below.
    const winsize size{40, 132, 0, 0};
    ASSERT_EQ(::ioctl(terminal, TIOCSWINSZ, &size), 0);
    {
        StandardErrorAs tty(terminal);
        EXPECT_TRUE(platform::isTerminal(StandardStream::Error));
        const auto shown = platform::terminalSize(StandardStream::Error);
        // If this fails, the return still runs the destructor of `tty`, and standard error is put
        // back.
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->columns, 132);
        EXPECT_EQ(shown->rows, 40);
    }
    ::close(terminal);
    ::close(master);
}
#endif

} // namespace
