#pragma once
// Runs the built update-selling-price as a real process and captures what it
// says: stdout, stderr and the exit status.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cli_test {

struct ProgramResult {
    int exitStatus = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};

struct ProgramEnvironment {
    // Set (or, with nullopt, removed) on top of this process's environment.
    // ISC_USER and ISC_PASSWORD are always removed unless set here.
    std::map<std::string, std::optional<std::string>> variables;
    std::string input;  // stdin; empty: /dev/null
    std::string inputFrom = {};  // else stdin opened on this path (a device, say)
    // Standard streams (0, 1, 2) the program is started without, as a
    // daemon or a careless script may start it; nothing said there is seen.
    std::set<int> closedStreams = {};
    // RunningProgram: stdin a pipe that stays open and empty until the
    // program ends, as a script's pipe whose writer waits.
    bool inputStaysOpen = false;
    std::filesystem::path workingFolder = {};  // empty: the test's own
};

ProgramResult runProgram(const std::vector<std::string>& arguments, const ProgramEnvironment& environment = {});

// The program running on its own, for a test that acts while it runs (sends
// it a signal, cuts its link) and then collects what it said.
class RunningProgram {
public:
    RunningProgram(const std::vector<std::string>& arguments, const ProgramEnvironment& environment = {});
    // Kills it when it still runs.
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    void signal(int number);
    // True once stderr holds `text`; false when the program ended (or
    // `patience` ran out) without saying it.
    bool waitForError(const std::string& text, std::chrono::milliseconds patience = std::chrono::seconds(60));
    // Waits for its end.
    ProgramResult finish();

private:
    pid_t pid_ = -1;
    int input_ = -1;  // the writing end of an input that stays open
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable grew_;
    ProgramResult result_;
    bool outputEnded_ = false;
};

// Runs it with stdin and stderr on a pseudo-terminal (stdout a pipe), and
// types `answer` once the program asks its "[y/N]" question (or, with
// `signalInstead`, sends it that signal). `err` holds what the terminal
// showed, escape sequences included.
ProgramResult runOnTerminal(const std::vector<std::string>& arguments, const std::string& answer,
                            const ProgramEnvironment& environment = {}, int signalInstead = 0);

}  // namespace cli_test
