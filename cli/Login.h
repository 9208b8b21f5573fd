#pragma once
// Whom the program connects as. Never from the command line, so no password
// shows in a process list or a shell history:
//   1. DB_USER / DB_PASSWORD of the --settings file, as the window reads them
//      (missing keys: user BVTTOY, empty password);
//   2. else ISC_USER / ISC_PASSWORD from the environment, as Firebird's own
//      tools take them;
//   3. else the window's user BVTTOY with an empty password.
#include <filesystem>
#include <optional>
#include <string>

#include "firebird/DatabaseSession.h"
#include "settings/Settings.h"

namespace cli {

using Login = settings::DatabaseLogin;

Login findLogin(const std::optional<std::filesystem::path>& settingsFile);

firebird::ConnectionParams connectionParams(const Login& login, const std::string& connectionString);

}  // namespace cli
