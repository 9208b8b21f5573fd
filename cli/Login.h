#pragma once
// Whom the program connects as. Never a password on the command line, so
// none shows in a process list or a shell history:
//   1. DB_USER / DB_PASSWORD of the --settings file, as the window reads them
//      (missing keys: user BVTTOY, empty password);
//   2. else ISC_USER / ISC_PASSWORD from the environment, as Firebird's own
//      tools take them;
//   3. else the window's user BVTTOY with an empty password.
// --fetch-password FILE gives the password instead (see PasswordFile.h); a
// stores file may give a store a user and a password file of its own.
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "firebird/DatabaseSession.h"
#include "settings/Settings.h"

namespace cli {

using Login = settings::DatabaseLogin;

// Throws UsageError when the --fetch-password file cannot be used.
Login findLogin(const std::optional<std::filesystem::path>& settingsFile,
                const std::optional<std::string>& passwordFile = std::nullopt);

firebird::ConnectionParams connectionParams(const Login& login, const std::string& connectionString,
                                            int connectTimeoutSeconds = 0);

// A failed connection on one line; a refused login says where the login is set.
std::string connectionFailure(const std::exception& failure);

}  // namespace cli
