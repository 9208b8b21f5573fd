/*
 * Starts the program with fork and exec, collects its two output streams until both end, then
 * reaps it for its exit status. Each way of running prepares a ChildArguments before the fork,
 * redirects the standard streams in the child, and closes the child's ends in the parent so that
 * end of file can arrive. runProgram and runOnTerminal do the reading in the calling thread.
 * RunningProgram leaves it to a reader thread, which shares the text with waitForError under a
 * mutex. A deadline bounds the reading, and a child still running after it is killed.
 */
#include "ProgramRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <system_error>

#ifndef UPDATE_SELLING_PRICE_PROGRAM
#error "UPDATE_SELLING_PRICE_PROGRAM must name the built program"
#endif

extern char** environ;

namespace cli_test {
namespace {

// A run that takes longer is stuck: it is killed and the test fails on its status.
constexpr auto kLongestRun = std::chrono::seconds(120);

// The names in `variables` are decided here and the rest is inherited. An inherited ISC_USER is
// skipped in the first loop because its name is in the map, and the second loop adds it back only
// when the caller gave it a value.
std::vector<std::string> childEnvironment(const ProgramEnvironment& environment)
{
    std::map<std::string, std::optional<std::string>> variables = {{"ISC_USER", std::nullopt},
                                                                   {"ISC_PASSWORD", std::nullopt}};
    for (const auto& [name, value] : environment.variables) variables[name] = value;
    std::vector<std::string> result;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        if (!variables.count(text.substr(0, text.find('=')))) result.push_back(text);
    }
    for (const auto& [name, value] : variables)
        if (value) result.push_back(name + "=" + *value);
    return result;
}

// The pointers refer into `texts`, so they hold only while its strings are neither changed nor
// moved. execve needs the closing null to find the end of the list.
std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// errno is read here, so the failing call must be the last one made before the check.
void check(bool ok, const char* what)
{
    if (!ok) throw std::system_error(errno, std::generic_category(), what);
}

// pipe2 fills both ends through the address of `read`, so `write` must stay declared right after
// it. Close-on-exec drops the original descriptors in the program, while the copies made by dup2
// stay open; an inherited writing end would keep a reader from ever seeing end of file.
struct Pipe {
    int read = -1, write = -1;
    Pipe() { check(::pipe2(&read, O_CLOEXEC) == 0, "pipe"); }
};

// Everything the child needs, made before fork: the test process has other
// threads (the database client's), so the child may only call what is safe
// after fork, up to exec.
struct ChildArguments {
    std::vector<std::string> argvTexts;
    std::vector<std::string> envTexts;
    std::vector<char*> argv;
    std::vector<char*> envp;
    std::string workingFolder;

    ChildArguments(const std::vector<std::string>& arguments, const ProgramEnvironment& environment)
        : argvTexts{UPDATE_SELLING_PRICE_PROGRAM}, envTexts(childEnvironment(environment)),
          workingFolder(environment.workingFolder.string())
    {
        // All texts are in place before any pointer is taken, since growing the vector could move
        // the strings.
        argvTexts.insert(argvTexts.end(), arguments.begin(), arguments.end());
        argv = pointersTo(argvTexts);
        envp = pointersTo(envTexts);
    }
    // Runs in the child, after the caller's dup2 calls, so that a closed stream stays closed. A
    // failed chdir or execve shows up as exit status 127; _exit leaves out the exit handlers and
    // buffered output copied from the test process.
    [[noreturn]] void exec(const std::set<int>& closedStreams)
    {
        for (const int stream : closedStreams) ::close(stream);
        if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) ::_exit(127);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
};

// Looks every 2 ms without blocking, so the deadline can be noticed. A child ended by a signal,
// this SIGKILL included, gives -1.
int waitForExit(pid_t pid, std::chrono::steady_clock::time_point deadline)
{
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) ::kill(pid, SIGKILL);
        ::usleep(2000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads every descriptor until each is at its end (EOF, or EIO for a
// terminal whose other side closed); onRead sees the text as it grows.
void drain(std::vector<std::pair<int, std::string*>> sources, std::chrono::steady_clock::time_point deadline,
           const std::function<void()>& onRead = {})
{
    while (!sources.empty() && std::chrono::steady_clock::now() < deadline) {
        std::vector<pollfd> fds;
        for (const auto& source : sources) fds.push_back({source.first, POLLIN, 0});
        // Waits at most 100 ms at a time, so the deadline is checked again even when nothing is
        // said.
        if (::poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR) break;
        // Goes backwards so that erasing a source leaves the lower indexes of `sources` and `fds`
        // in step: when both of two end, 1 is erased first and 0 still means the same descriptor.
        for (std::size_t i = fds.size(); i-- > 0;) {
            // Any event leads to a read, a hang-up without data too, since the read is what
            // reports the end.
            if (!fds[i].revents) continue;
            char chunk[4096];
            const ssize_t got = ::read(fds[i].fd, chunk, sizeof chunk);
            if (got > 0) {
                sources[i].second->append(chunk, static_cast<std::size_t>(got));
                if (onRead) onRead();
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                sources.erase(sources.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
}

}  // namespace

ProgramResult runProgram(const std::vector<std::string>& arguments, const ProgramEnvironment& environment)
{
    ChildArguments child(arguments, environment);
    Pipe in, out, err;
    const pid_t pid = ::fork();
    check(pid >= 0, "fork");
    if (pid == 0) {
        // A given `input` text wins over `inputFrom`, and with neither the program reads
        // /dev/null.
        const int input = !environment.input.empty()     ? in.read
                          : !environment.inputFrom.empty() ? ::open(environment.inputFrom.c_str(), O_RDONLY)
                                                           : ::open("/dev/null", O_RDONLY);
        ::dup2(input, 0);
        ::dup2(out.write, 1);
        ::dup2(err.write, 2);
        child.exec(environment.closedStreams);
    }
    ::close(in.read);
    ::close(out.write);
    ::close(err.write);
    // Small inputs only: the answer to a question, never more than a pipe holds.
    if (!environment.input.empty()) (void)!::write(in.write, environment.input.data(), environment.input.size());
    ::close(in.write);

    ProgramResult result;
    const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
    // Both pipes are read together: a program blocked on a full stderr would never finish the
    // stdout a one-by-one reader waits for.
    drain({{out.read, &result.out}, {err.read, &result.err}}, deadline);
    ::close(out.read);
    ::close(err.read);
    result.exitStatus = waitForExit(pid, deadline);
    return result;
}

RunningProgram::RunningProgram(const std::vector<std::string>& arguments, const ProgramEnvironment& environment)
{
    ChildArguments child(arguments, environment);
    Pipe in, out, err;
    pid_ = ::fork();
    check(pid_ >= 0, "fork");
    if (pid_ == 0) {
        ::dup2(environment.inputStaysOpen ? in.read : ::open("/dev/null", O_RDONLY), 0);
        ::dup2(out.write, 1);
        ::dup2(err.write, 2);
        child.exec(environment.closedStreams);
    }
    ::close(in.read);
    if (environment.inputStaysOpen) input_ = in.write;
    else ::close(in.write);
    ::close(out.write);
    ::close(err.write);
    // The descriptors are copied into the thread because the Pipe objects end with the
    // constructor. The thread closes them itself.
    reader_ = std::thread([this, out = out.read, err = err.read] {
        // drain appends to these local texts without the lock; only the copying into result_ takes
        // it.
        std::string outText, errText;
        drain({{out, &outText}, {err, &errText}}, std::chrono::steady_clock::now() + kLongestRun, [&] {
            std::lock_guard lock(mutex_);
            result_.out = outText;
            result_.err = errText;
            grew_.notify_all();
        });
        ::close(out);
        ::close(err);
        std::lock_guard lock(mutex_);
        result_.out = outText;
        result_.err = errText;
        // Set even when nothing new was read, so that a waiter wakes at the program's end instead
        // of using up its patience.
        outputEnded_ = true;
        grew_.notify_all();
    });
}

RunningProgram::~RunningProgram()
{
    // The kill comes before the join, because the reader ends once the program's ends of the pipes
    // are closed. After finish() there is nothing left to do here.
    if (input_ >= 0) ::close(input_);
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (reader_.joinable()) reader_.join();
}

void RunningProgram::signal(int number) { ::kill(pid_, number); }

bool RunningProgram::waitForError(const std::string& text, std::chrono::milliseconds patience)
{
    std::unique_lock lock(mutex_);
    // The wait also ends when the output does, so the text is looked for once more, still under
    // the lock, to tell the two apart.
    return grew_.wait_for(lock, patience, [&] {
        return outputEnded_ || result_.err.find(text) != std::string::npos;
    }) && result_.err.find(text) != std::string::npos;
}

ProgramResult RunningProgram::finish()
{
    // Once the reader has been joined, result_ can be used without the lock. This also makes
    // finish() a call for one time only, as a joined thread cannot be joined again.
    reader_.join();
    if (input_ >= 0) ::close(input_);
    input_ = -1;
    result_.exitStatus = waitForExit(pid_, std::chrono::steady_clock::now() + kLongestRun);
    // Tells the destructor that the child is already reaped, so its number is not signalled again.
    pid_ = -1;
    return result_;
}

ProgramResult runOnTerminal(const std::vector<std::string>& arguments, const std::string& answer,
                            const ProgramEnvironment& environment, int signalInstead)
{
    ChildArguments child(arguments, environment);
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's own controlling terminal.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    check(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0, "pseudo-terminal");
    // Opened here, so the terminal's other side exists before the child runs
    // and the master reads EIO only once the child has closed it.
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    check(terminal >= 0, "open pseudo-terminal");
    Pipe out;
    const pid_t pid = ::fork();
    check(pid >= 0, "fork");
    if (pid == 0) {
        ::dup2(terminal, 0);
        ::dup2(out.write, 1);
        ::dup2(terminal, 2);
        child.exec(environment.closedStreams);
    }
    ::close(terminal);
    ::close(out.write);

    ProgramResult result;
    bool answered = false;
    const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
    drain({{out.read, &result.out}, {master, &result.err}}, deadline, [&] {
        // Searches all the text so far, so a question split over two reads, "[y/" and then "N]",
        // is still found. `answered` keeps later output from sending the reply again.
        if (!answered && result.err.find("[y/N]") != std::string::npos) {
            // The newline completes the line for a program that reads its terminal line by line.
            const std::string typed = answer + "\n";
            if (signalInstead) ::kill(pid, signalInstead);
            else (void)!::write(master, typed.data(), typed.size());
            answered = true;
        }
    });
    ::close(out.read);
    ::close(master);
    result.exitStatus = waitForExit(pid, deadline);
    return result;
}

}  // namespace cli_test
