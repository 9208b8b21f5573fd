/*
 * Starts child processes with fork and exec, watches them with waitpid and stops them with
 * signals. The argument arrays and the output file are made ready before the fork, because the
 * child may not allocate memory between fork and exec. No record of the children is kept here: the
 * pid is the caller's only handle. Once tiedProcessEnded() has returned true, or one of the other
 * two has returned, that pid is used up and the system may give it to another process.
 */
#include "support/TiedProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

extern char** environ;

namespace test_support {
namespace {

// Between fork and exec only async-signal-safe calls are allowed: the test
// program has threads (the client library's among them).
[[noreturn]] void becomeChild(pid_t parent, int outputFd, char* const argv[], char* const envp[])
{
    // Dies with the thread that forked it; if that already happened, stop.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
        _exit(127);

    // Blocked signals and ignored ones stay so across execve, unlike handlers, so both are reset
    // here; otherwise the child might never react to SIGTERM.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD})
        sigaction(sig, &byDefault, nullptr);

    // dup2 makes copies without the close-on-exec flag, so these three stay open while outputFd
    // itself does not.
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull < 0 || dup2(devNull, STDIN_FILENO) < 0 || dup2(outputFd, STDOUT_FILENO) < 0 ||
        dup2(outputFd, STDERR_FILENO) < 0)
        _exit(127);
    // No sockets or files of the test program leak into the child.
    if (syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
        for (int fd = 3; fd < 65536; ++fd)
            close(fd);

    execve(argv[0], argv, envp);
    // Reached only when execve fails. The parent already has a pid by then, so it learns of this
    // as exit status 127. _exit leaves the copied exit handlers and stream buffers of the test
    // program alone.
    _exit(127);
}

std::vector<char*> pointersTo(const std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (const std::string& text : texts)
        pointers.push_back(const_cast<char*>(text.c_str()));
    // execve finds the end of the array by this null. The other pointers borrow from texts, which
    // must stay unchanged while they are used.
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

std::vector<std::string> environmentWithout(std::initializer_list<std::string_view> names)
{
    std::vector<std::string> result;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view line(*entry);
        // Whole names are compared, so dropping "HOME" keeps "HOMEDRIVE"; a line without '='
        // counts as all name.
        const std::string_view name = line.substr(0, line.find('='));
        bool dropped = false;
        for (std::string_view unwanted : names)
            dropped = dropped || name == unwanted;
        if (!dropped)
            result.emplace_back(line);
    }
    return result;
}

pid_t startTiedProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                       const std::filesystem::path& outputFile)
{
    const int outputFd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (outputFd < 0)
        throw std::system_error(errno, std::generic_category(), "open " + outputFile.string());
    std::vector<char*> args = pointersTo(argv);
    std::vector<char*> envp = pointersTo(environment);

    // Taken before the fork, so the child can tell whether its parent has died in the meantime.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0)
        becomeChild(parent, outputFd, args.data(), envp.data());
    // Saved at once, since close may change errno.
    const int forkError = errno;
    close(outputFd);
    if (pid < 0)
        throw std::system_error(forkError, std::generic_category(), "fork for " + argv.at(0));
    return pid;
}

bool tiedProcessEnded(pid_t pid, int* exitStatus)
{
    int status = 0;
    pid_t result;
    // WNOHANG returns 0 while the child still runs; a call interrupted by a signal is repeated.
    while ((result = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (result == 0)
        return false;
    if (exitStatus)
        *exitStatus = status;
    return true;  // reaped now, or not ours to wait for any more
}

int waitForTiedProcess(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

void stopTiedProcess(pid_t pid, std::chrono::milliseconds grace)
{
    // For kill, zero or a negative number means a whole group of processes, so such a pid must not
    // get through.
    if (pid <= 0 || tiedProcessEnded(pid))
        return;
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (std::chrono::steady_clock::now() < deadline) {
        if (tiedProcessEnded(pid))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child that ended since the last look is not yet reaped, so its pid cannot belong to
    // another process. SIGKILL cannot be caught, so the wait that follows comes to an end.
    kill(pid, SIGKILL);
    waitForTiedProcess(pid);
}

}  // namespace test_support
