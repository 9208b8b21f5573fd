/*
 * Runs one benchmark variant in a re-executed copy of this program and brings its figures back as
 * a tagged text line over a pipe. runInChild is the parent's half: it prepares the environment and
 * arguments, forks, reads the pipe to its end, reaps the child and parses the line. childMain is
 * the half that runs in the new image: it picks the variant by name and prints that line. The two
 * share a format, so the printed fields and the extraction chain must keep the same order.
 */
#include "ChildProcess.h"

#include "PeakMemory.h"
#include "ServerLogin.h"
#include "Variants.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <iostream>
#include <sstream>

extern char** environ;

namespace update_bench {
namespace {

constexpr const char* kResultTag = "RESULT";

// Returns once the last write end of the pipe is closed, which is normally when the child exits.
// An interrupted read is retried; another error ends the text just as end of file does.
std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) text.append(buffer, std::size_t(n));
    return text;
}

std::string nameOf(const std::string& assignment) { return assignment.substr(0, assignment.find('=')); }

// This process's environment with `extra` added (replacing variables of the
// same name), built before fork: the driver has threads, so the child may
// only exec.
std::vector<std::string> childEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> result;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string line(*entry);
        const bool replaced =
            std::any_of(extra.begin(), extra.end(), [&](const std::string& e) { return nameOf(e) == nameOf(line); });
        if (!replaced) result.push_back(line);
    }
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

// Several names share a function and differ only in the target or environment the caller supplies.
// An unknown name throws, which childMain turns into a message and exit status 1.
RunResult run(const std::string& variant, const std::string& target)
{
    if (variant == "product") return runProduct({kUser, "", target});
    if (variant == "window") return runWindow(target);
    if (variant == "engine") return runEngineLimit(target);
    if (variant == "naive") return runNaive(target);
    if (variant == "server" || variant == "link" || variant == "link50") return runProduct(serverConnection(target));
    if (variant == "busy") return runProductWithSellingTill(serverConnection(target));
    if (variant == "mass" || variant == "masslink") return runProductAfterMassChange(serverConnection(target));
    if (variant == "cli") return runCommandLine(target);
    throw std::runtime_error("unknown variant " + variant);
}

}  // namespace

ChildOutcome runInChild(const std::string& variant, const std::string& target,
                        const std::vector<std::string>& environment)
{
    ChildOutcome outcome;
    const std::vector<std::string> envText = childEnvironment(environment);
    std::vector<char*> envp;
    // These pointers borrow from envText, so it must stay alive and unchanged until execve has
    // run.
    for (const std::string& line : envText) envp.push_back(const_cast<char*>(line.c_str()));
    envp.push_back(nullptr);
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
        // After the exec the pipe is open only as standard output; standard error stays shared
        // with the parent, so messages from childMain are not mixed into the result.
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        // A fresh image: nothing of the parent's memory or engine state.
        char* const argv[] = {const_cast<char*>("update_bench"), const_cast<char*>(kChildFlag),
                              const_cast<char*>(variant.c_str()), const_cast<char*>(target.c_str()), nullptr};
        execve("/proc/self/exe", argv, envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and stream buffers copied
        // from the parent, which exit would run and flush a second time.
        _exit(127);
    }
    // The parent's own write end has to go first, or readAll would wait forever for an end of
    // file.
    close(pipeEnds[1]);
    // Read before waiting: a child that filled the pipe would block on its write while the parent
    // blocked in wait4.
    const std::string output = readAll(pipeEnds[0]);
    close(pipeEnds[0]);

    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }

    std::istringstream lines(output);
    std::string tag;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        RunResult& r = outcome.result;
        // Lines without the tag are skipped, so a variant may print other text as well; of several
        // tagged lines the last one counts.
        if (fields >> tag && tag == kResultTag)
            fields >> r.rowsWalked >> r.seconds >> r.peakResidentKiB >> r.holdSeconds >> r.sales.made >>
                r.sales.duringPass >> r.sales.waited >> r.sales.longestSeconds;
    }
    // wait4's figure as a fallback only: it starts from the driver's size.
    outcome.peakResidentKiB = outcome.result.peakResidentKiB > 0 ? outcome.result.peakResidentKiB : usage.ru_maxrss;
    // The time check catches a child that exits with 0 but printed no result, since seconds then
    // keeps its default of 0.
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

int childMain(const std::string& variant, const std::string& target)
{
    try {
        RunResult r = run(variant, target);
        r.peakResidentKiB = std::max(r.peakResidentKiB, ownPeakResidentKiB());
        std::printf("%s %lld %.9f %ld %.9f %lld %lld %lld %.9f\n", kResultTag, static_cast<long long>(r.rowsWalked),
                    r.seconds, r.peakResidentKiB, r.holdSeconds, static_cast<long long>(r.sales.made),
                    static_cast<long long>(r.sales.duringPass), static_cast<long long>(r.sales.waited),
                    r.sales.longestSeconds);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", variant.c_str(), e.what());
        return 1;
    }
}

}  // namespace update_bench
