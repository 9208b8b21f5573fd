#pragma once
// Child processes whose life is tied to this one: a helper server started
// for tests must never outlive the test program, even when that program is
// killed outright.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// This process's environment without the named variables, as NAME=value
// lines, for a child that must not see them.
std::vector<std::string> environmentWithout(std::initializer_list<std::string_view> names);

// Starts argv[0] (a full path) with exactly this environment, stdin from
// /dev/null and stdout and stderr appended to outputFile. It inherits no
// other descriptor, no blocked or ignored signal, and is killed (SIGKILL)
// when the thread that started it ends: start it from a thread that lives as
// long as the child should (the main thread in a test program).
// Throws std::system_error when it cannot be started.
pid_t startTiedProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                       const std::filesystem::path& outputFile);

// True once the child has ended (it is then reaped); exitStatus gets the
// status from waitpid when given.
bool tiedProcessEnded(pid_t pid, int* exitStatus = nullptr);

// Waits for the child to end and returns its waitpid status.
int waitForTiedProcess(pid_t pid);

// SIGTERM, up to `grace` for it to end, then SIGKILL; always reaped.
void stopTiedProcess(pid_t pid, std::chrono::milliseconds grace);

}  // namespace test_support
