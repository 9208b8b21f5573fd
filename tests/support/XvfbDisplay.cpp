/*
 * Runs an Xvfb child process for as long as the object lives. The constructor forks it and blocks
 * on a pipe until the server writes its display number there, so a constructed object always has a
 * name that clients can connect to. Both the destructor and a failed start go through stop(),
 * which ends the child and reaps it.
 */
#include "support/XvfbDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace test_support {
namespace {

// Limits each single wait in readyLine; output that arrives without a newline starts a new wait.
constexpr int kStartTimeoutMs = 20000;

// The line the server writes once it listens; empty when it exited first.
std::string readyLine(int fd)
{
    std::string line;
    pollfd waiting{fd, POLLIN, 0};
    while (line.find('\n') == std::string::npos) {
        const int ready = poll(&waiting, 1, kStartTimeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return {};
        char buffer[32];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        line.append(buffer, std::size_t(n));
    }
    return line.substr(0, line.find('\n'));
}

}  // namespace

bool XvfbDisplay::available()
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/Xvfb").c_str(), X_OK) == 0) return true;
    return false;
}

XvfbDisplay::XvfbDisplay()
{
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
    // Made before fork: the child of a threaded process must not allocate.
    const std::string fd = std::to_string(ends[1]);
    pid_ = fork();
    if (pid_ == 0) {
        close(ends[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // gone with its program, however that ends
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent must drop its own write end, or a child that exits early would never show up as
    // end of file in readyLine.
    close(ends[1]);
    if (pid_ < 0) {
        close(ends[0]);
        throw std::runtime_error("fork failed");
    }
    const std::string number = readyLine(ends[0]);
    close(ends[0]);
    if (number.empty()) {
        // The destructor does not run when a constructor throws, so the child is ended here.
        stop();
        throw std::runtime_error("Xvfb did not start");
    }
    // A line of "99" becomes ":99".
    name_ = ":" + number;
}

XvfbDisplay::~XvfbDisplay() { stop(); }

void XvfbDisplay::stop()
{
    // Also keeps kill() from getting -1, which would signal every process it may.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

}  // namespace test_support
