#pragma once
// Runs the built update-selling-price as a real process and captures what it
// says: stdout, stderr and the exit status.
#include <filesystem>
#include <map>
#include <optional>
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
};

ProgramResult runProgram(const std::vector<std::string>& arguments, const ProgramEnvironment& environment = {});

// Runs it with stdin and stderr on a pseudo-terminal (stdout a pipe), and
// types `answer` once the program asks its "[y/N]" question. `err` holds
// what the terminal showed, escape sequences included.
ProgramResult runOnTerminal(const std::vector<std::string>& arguments, const std::string& answer,
                            const ProgramEnvironment& environment = {});

}  // namespace cli_test
