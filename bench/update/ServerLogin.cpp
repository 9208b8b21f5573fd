/*
 * Carries a login from the driver to a child process through two environment variables, written by
 * one function and read back by the other under the same names.
 */
#include "ServerLogin.h"

#include <cstdlib>
#include <stdexcept>

namespace update_bench {
namespace {

constexpr const char* kUserVariable = "ISC_USER";
constexpr const char* kPasswordVariable = "ISC_PASSWORD";

}  // namespace

std::vector<std::string> loginEnvironment(const std::string& user, const std::string& password)
{
    return {std::string(kUserVariable) + "=" + user, std::string(kPasswordVariable) + "=" + password};
}

firebird::ConnectionParams serverConnection(const std::string& connectionString)
{
    const char* user = std::getenv(kUserVariable);
    const char* password = std::getenv(kPasswordVariable);
    // getenv gives null for an unset variable, which must not reach a std::string.
    if (!user || !password) throw std::runtime_error("ISC_USER and ISC_PASSWORD must give the server's login");
    return {user, password, connectionString};
}

}  // namespace update_bench
