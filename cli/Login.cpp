#include "cli/Login.h"

#include <cstdlib>

namespace cli {
namespace {

std::optional<std::string> environment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace

Login findLogin(const std::optional<std::filesystem::path>& settingsFile)
{
    if (settingsFile) return settings::Settings(*settingsFile).readLogin();
    const auto user = environment("ISC_USER");
    const auto password = environment("ISC_PASSWORD");
    return {user && !user->empty() ? *user : settings::defaultDatabaseUser, password.value_or("")};
}

firebird::ConnectionParams connectionParams(const Login& login, const std::string& connectionString)
{
    return {login.userName, login.password, connectionString};
}

}  // namespace cli
