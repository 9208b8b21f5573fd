#include "VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace update_bench {
namespace {

constexpr int kFirstDisplay = 90;
constexpr int kDisplaysTried = 100;
constexpr int kStartTimeoutMs = 10000;

bool lockedByAnotherServer(int display)
{
    return std::filesystem::exists("/tmp/.X" + std::to_string(display) + "-lock");
}

// Starts Xvfb on `display`; with -displayfd it writes the display number to
// the pipe once it listens, and exits instead when the display is taken.
pid_t startServer(int display, const int pipeEnds[2])
{
    // Made before fork: the child of a threaded process must not allocate.
    const std::string number = ":" + std::to_string(display);
    const std::string fd = std::to_string(pipeEnds[1]);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    close(pipeEnds[0]);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // gone with the benchmark, however it ends
    execlp("Xvfb", "Xvfb", number.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
}

// The line the server writes when it is ready; empty when it exited first.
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
    return line;
}

void stop(pid_t pid)
{
    kill(pid, SIGTERM);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

bool VirtualDisplay::available()
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/Xvfb").c_str(), X_OK) == 0) return true;
    return false;
}

VirtualDisplay::VirtualDisplay()
{
    for (int display = kFirstDisplay; display < kFirstDisplay + kDisplaysTried; ++display) {
        if (lockedByAnotherServer(display)) continue;
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
        const pid_t pid = startServer(display, pipeEnds);
        close(pipeEnds[1]);
        if (pid < 0) {
            close(pipeEnds[0]);
            throw std::runtime_error("fork failed");
        }
        const std::string line = readyLine(pipeEnds[0]);
        close(pipeEnds[0]);
        if (!line.empty()) {
            pid_ = pid;
            name_ = ":" + std::to_string(display);
            return;
        }
        stop(pid);  // taken meanwhile, or never came up: the next number
    }
    throw std::runtime_error("Xvfb did not start on any display from :" + std::to_string(kFirstDisplay));
}

VirtualDisplay::~VirtualDisplay() { stop(pid_); }

}  // namespace update_bench
