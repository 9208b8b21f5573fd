#include "cli/Login.h"

#include <cstdlib>

#include "cli/PasswordFile.h"
#include "cli/UsageError.h"

namespace cli {
namespace {

std::optional<std::string> environment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace

Login findLogin(const std::optional<std::filesystem::path>& settingsFile,
                const std::optional<std::string>& passwordFile)
{
    Login login;
    if (settingsFile) {
        login = settings::Settings(*settingsFile).readLogin();
    } else {
        const auto user = environment("ISC_USER");
        login = {user && !user->empty() ? *user : settings::defaultDatabaseUser,
                 environment("ISC_PASSWORD").value_or("")};
    }
    if (passwordFile) {
        try {
            login.password = readPasswordFile(*passwordFile);
        } catch (const PasswordFileError& e) {
            throw UsageError(std::string("--fetch-password: ") + e.what());
        }
    }
    return login;
}

firebird::ConnectionParams connectionParams(const Login& login, const std::string& connectionString,
                                            int connectTimeoutSeconds)
{
    firebird::ConnectionParams params{login.userName, login.password, connectionString};
    params.connectTimeoutSeconds = connectTimeoutSeconds;
    return params;
}

}  // namespace cli
