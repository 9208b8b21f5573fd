#pragma once
// How a child reaches the benchmark's private server: the driver puts the
// login in the child's environment, where the command-line program also
// looks for it, and names the database by its connection string.
#include "firebird/DatabaseSession.h"

#include <string>
#include <vector>

namespace update_bench {

// NAME=value lines that give a child this login.
std::vector<std::string> loginEnvironment(const std::string& user, const std::string& password);

// The login from this process's environment, for `connectionString`.
firebird::ConnectionParams serverConnection(const std::string& connectionString);

}  // namespace update_bench
