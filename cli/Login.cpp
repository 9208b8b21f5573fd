/*
 * Settles the user and password for a connection, packs them into the parameters a session takes,
 * and words a failed connection for the operator. findLogin() picks one source first, then lets a
 * password file replace the password alone. connectionFailure() picks its advice by the
 * exception's type, not by its text.
 */
#include "cli/Login.h"

#include "cli/Messages.h"
#include "cli/PasswordFile.h"
#include "cli/PathBytes.h"
#include "cli/UsageError.h"
#include "platform/ProgramStart.h"

namespace cli {
namespace {

std::optional<std::string> environment(const char* name) { return platform::environmentVariable(name); }

}  // namespace

// The sources are not mixed: with a settings file, ISC_USER and ISC_PASSWORD are not looked at,
// even where the file lacks a key.
Login findLogin(const std::optional<std::filesystem::path>& settingsFile,
                const std::optional<std::string>& passwordFile)
{
    Login login;
    if (settingsFile) {
        login = settings::Settings(shown(*settingsFile)).readLogin();
    } else {
        const auto user = environment("ISC_USER");
        // An empty ISC_USER counts as unset. ISC_PASSWORD is taken whether or not the user fell
        // back to the default.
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

std::string connectionFailure(const std::exception& failure)
{
    std::string text = oneLine(failure.what());
    // The exception must arrive by reference to its real type, as a catch by const reference gives
    // it; a sliced copy would lose the advice.
    if (const auto* unreachable = dynamic_cast<const firebird::ServerUnreachable*>(&failure)) {
        if (unreachable->nameNotFound())
            text += "; the name " + unreachable->host() + " could not be looked up: check its spelling, and that " +
                    "this machine's name service (DNS, the hosts file) knows it";
        else
            text += "; check that the Firebird server of " + unreachable->host() + " is running, that it listens on port " +
                    unreachable->port() + ", and that no firewall between here and there blocks that port";
    }
    if (dynamic_cast<const firebird::LoginRefused*>(&failure))
        text += "; the login is the stores file's user and password_file, else DB_USER and DB_PASSWORD of the "
                "--settings file, else ISC_USER and ISC_PASSWORD (--fetch-password gives the password)";
    return text;
}

firebird::ConnectionParams connectionParams(const Login& login, const std::string& connectionString,
                                            int connectTimeoutSeconds)
{
    firebird::ConnectionParams params{login.userName, login.password, connectionString};
    params.connectTimeoutSeconds = connectTimeoutSeconds;
    return params;
}

}  // namespace cli
