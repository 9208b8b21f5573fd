#include "ChildProcess.h"

#include "Variants.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <iostream>
#include <sstream>

namespace update_bench {
namespace {

constexpr const char* kResultTag = "RESULT";

std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) text.append(buffer, std::size_t(n));
    return text;
}

}  // namespace

ChildOutcome runInChild(const std::string& variant, const std::filesystem::path& databaseFile)
{
    ChildOutcome outcome;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        outcome.failure = "pipe failed";
        return outcome;
    }
    std::cout.flush();
    const pid_t pid = fork();
    if (pid < 0) {
        outcome.failure = "fork failed";
        return outcome;
    }
    if (pid == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        // A fresh image: nothing of the parent's memory or engine state.
        const std::string file = databaseFile.string();
        execl("/proc/self/exe", "update_bench", kChildFlag, variant.c_str(), file.c_str(), nullptr);
        _exit(127);
    }
    close(pipeEnds[1]);
    const std::string output = readAll(pipeEnds[0]);
    close(pipeEnds[0]);

    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    outcome.peakResidentKiB = usage.ru_maxrss;

    std::istringstream lines(output);
    std::string tag;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        if (fields >> tag && tag == kResultTag) fields >> outcome.result.rowsWalked >> outcome.result.seconds;
    }
    outcome.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && outcome.result.seconds > 0;
    if (!outcome.ok) {
        std::ostringstream why;
        if (WIFSIGNALED(status))
            why << "killed by signal " << WTERMSIG(status);
        else
            why << "exit status " << WEXITSTATUS(status);
        outcome.failure = why.str();
    }
    return outcome;
}

int childMain(const std::string& variant, const std::filesystem::path& databaseFile)
{
    try {
        RunResult result;
        if (variant == "product")
            result = runProduct(databaseFile);
        else if (variant == "window")
            result = runWindow(databaseFile);
        else if (variant == "engine")
            result = runEngineLimit(databaseFile);
        else if (variant == "naive")
            result = runNaive(databaseFile);
        else
            throw std::runtime_error("unknown variant " + variant);
        std::printf("%s %lld %.9f\n", kResultTag, static_cast<long long>(result.rowsWalked), result.seconds);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", variant.c_str(), e.what());
        return 1;
    }
}

}  // namespace update_bench
