/*
 * Builds and runs a private Firebird server in a temporary folder. The constructor makes
 * passwords, links the engine's pieces into the folder, writes the configuration, fills a security
 * database with isql and then launches the server, probing it until it answers a login. A port
 * lost to another process leads to a new port and a rewritten configuration, while the security
 * database is kept. The child process and the folder belong to the object, and both the destructor
 * and a failed constructor stop the one before removing the other.
 */
#include "support/FirebirdServer.h"

#include <arpa/inet.h>
#include <firebird/Interface.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "support/DatabaseFile.h"
#include "support/FirebirdInstall.h"
#include "support/TiedProcess.h"

namespace test_support {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Generous: a loaded two-core machine running tests in parallel.
constexpr auto kStartDeadline = std::chrono::seconds(30);
// Launches tried in total, each on a newly picked port.
constexpr int kPortAttempts = 3;
// A clean shutdown buys nothing for a throwaway instance and can take
// seconds (or never finish), so SIGKILL follows soon.
constexpr auto kStopGrace = std::chrono::milliseconds(100);

fs::path makeTempFolder()
{
    std::string pattern = (fs::temp_directory_path() / "vorn-fbserver-XXXXXX").string();
    // mkdtemp() replaces the XXXXXX in place, so pattern holds the real folder name afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    return pattern;
}

// A port nobody listens on just now: the kernel's pick for port 0. Another
// process may take it before the server binds it; launch() notices.
int freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // Saved first because close() may overwrite errno.
        const int error = errno;
        close(fd);
        throw std::system_error(error, std::generic_category(), "bind to a free port");
    }
    // The port must be released here, or the server could not bind it.
    close(fd);
    return ntohs(address.sin_port);
}

// Sixteen hex digits. With no quote character possible, the password can go between single quotes
// in the SQL script unescaped.
std::string madeUpPassword()
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device random;
    std::string password;
    for (int i = 0; i < 16; ++i)
        password += kDigits[random() % 16];
    return password;
}

std::string upperCase(std::string text)
{
    // toupper() is undefined for negative values, which a plain char above 127 can be, hence the
    // cast to unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A file that cannot be opened yields an empty string, so a missing log does not replace the error
// being reported.
std::string readText(const fs::path& file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string statusText(Firebird::IStatus* status)
{
    char buffer[2048];
    const unsigned length = Firebird::fb_get_master_interface()->getUtilInterface()->formatStatus(
        buffer, sizeof buffer, status);
    return std::string(buffer, length < sizeof buffer ? length : sizeof buffer - 1);
}

bool hasErrorCode(Firebird::IStatus* status, ISC_STATUS code)
{
    // The status vector is a run of tagged entries: a tag and one value, except isc_arg_cstring,
    // which carries a length and a pointer. Stepping by 3 there and by 2 elsewhere keeps v on a
    // tag, so a value is not mistaken for an error code.
    for (const intptr_t* v = status->getErrors(); v && *v != isc_arg_end; v += *v == isc_arg_cstring ? 3 : 2)
        if (v[0] == isc_arg_gds && v[1] == code)
            return true;
    return false;
}

// Ready means our server accepted the login, NotYet means try again, and Foreign means give up on
// this port.
enum class Probe { Ready, NotYet, Foreign };

// Attaches to the service manager as SYSDBA: only our own server knows the
// password, so a login failure means some other server has the port.
Probe probe(const std::string& address, const std::string& adminPassword, std::string& failure)
{
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    Firebird::IStatus* raw = master->getStatus();
    Firebird::ThrowStatusWrapper status(raw);
    Firebird::IProvider* dispatcher = master->getDispatcher();
    Firebird::IXpbBuilder* spb = nullptr;
    Probe result = Probe::NotYet;
    try {
        spb = master->getUtilInterface()->getXpbBuilder(&status, Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0);
        spb->insertString(&status, isc_spb_user_name, FirebirdServer::kAdminUser);
        spb->insertString(&status, isc_spb_password, adminPassword.c_str());
        Firebird::IService* service = dispatcher->attachServiceManager(
            &status, (address + "service_mgr").c_str(), spb->getBufferLength(&status), spb->getBuffer(&status));
        service->detach(&status);
        result = Probe::Ready;
    } catch (const Firebird::FbException& e) {
        // Formatted before raw is disposed below, since the status lives there. The caller keeps
        // the latest text for its timeout message.
        failure = statusText(e.getStatus());
        result = hasErrorCode(e.getStatus(), isc_login) ? Probe::Foreign : Probe::NotYet;
    }
    if (spb)
        spb->dispose();
    dispatcher->release();
    raw->dispose();
    return result;
}

// The environment of the server and of isql: this process's, except that
// Firebird's own variables name the instance's folders, whatever the test
// program was started with.
std::vector<std::string> instanceEnvironment(const fs::path& root)
{
    // Inherited settings are taken out before the instance's own are added, so each of these names
    // cannot appear twice. ISC_USER and ISC_PASSWORD are not set again; isql is given its user on
    // the command line.
    std::vector<std::string> environment = environmentWithout(
        {"FIREBIRD", "FIREBIRD_LOCK", "FIREBIRD_TMP", "FIREBIRD_MSG", "ISC_USER", "ISC_PASSWORD"});
    environment.push_back("FIREBIRD=" + root.string());
    environment.push_back("FIREBIRD_LOCK=" + (root / "lock").string());
    environment.push_back("FIREBIRD_TMP=" + (root / "tmp").string());
    return environment;
}

}  // namespace

FirebirdServer::FirebirdServer() : root_(makeTempFolder())
{
    // The destructor does not run for an object whose constructor throws, so the catch block has
    // to do the same cleanup itself.
    try {
        for (const char* user : {kAdminUser, kProgramUser, kTestUser})
            passwords_[user] = madeUpPassword();
        prepareRoot();
        for (int attempt = 1;; ++attempt) {
            port_ = freePort();
            writeConfiguration();
            // Needs the configuration written just above, which isql reads. The database does not
            // depend on the port, so later attempts reuse it.
            if (attempt == 1)
                createSecurityDatabase();
            if (launch())
                break;
            // Reached only when launch() returned false. Attempts 1 and 2 go round again with
            // another port; the third throws.
            if (attempt == kPortAttempts)
                throw std::runtime_error("Firebird test server: every port tried was taken; log:\n" +
                                         readText(root_ / "server.log"));
        }
    } catch (...) {
        stop();
        // The error-code overload keeps a failed removal from replacing the exception about to be
        // rethrown.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
        throw;
    }
}

FirebirdServer::~FirebirdServer()
{
    stop();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

FirebirdServer& FirebirdServer::shared()
{
    // If the constructor throws, the static stays uninitialised and the next call tries to start a
    // server again.
    static FirebirdServer server;
    return server;
}

std::string FirebirdServer::connectionString(const fs::path& database) const
{
    return "127.0.0.1/" + std::to_string(port_) + ":" + database.string();
}

const std::string& FirebirdServer::password(const std::string& userName) const
{
    // The keys are stored in upper case, so "testuser" finds TESTUSER.
    return passwords_.at(upperCase(userName));
}

firebird::ConnectionParams FirebirdServer::connectionParams(const fs::path& database, const std::string& userName) const
{
    return firebird::ConnectionParams{userName, password(userName), connectionString(database)};
}

// The folder stands in for Firebird's root: the engine's read-only pieces
// are linked in, everything the instance writes stays inside.
void FirebirdServer::prepareRoot()
{
    const FirebirdInstall& install = FirebirdInstall::find();
    for (const char* folder : {"lock", "data", "tmp"})
        fs::create_directory(root_ / folder);
    for (const char* piece : {"plugins", "intl", "UDF", "lib", "firebird.msg", "plugins.conf"}) {
        const fs::path target = install.engineFolder / piece;
        // Pieces the installation lacks are skipped, which avoids leaving a dangling link.
        if (fs::exists(target))
            fs::create_symlink(target, root_ / piece);
    }
    // An empty databases.conf, so the instance has no aliases.
    std::ofstream(root_ / "databases.conf").close();
}

void FirebirdServer::writeConfiguration() const
{
    // Truncated because a later attempt writes the file again with a different port.
    std::ofstream conf(root_ / "firebird.conf", std::ios::trunc);
    conf << "RemoteServicePort = " << port_ << "\n"
         << "RemoteBindAddress = 127.0.0.1\n"
         << "ServerMode = Super\n"
         << "SecurityDatabase = " << (root_ / "data" / "security3.fdb").string() << "\n";
    // Flushing here brings a write error to light before the server or isql reads the file.
    if (!conf.flush())
        throw std::runtime_error("cannot write " + (root_ / "firebird.conf").string());
}

// Made in-process without forced writes (with them, the script's many
// commits wait for the disk: about a second on a busy machine). isql with the
// instance's configuration then fills it in its own process, and its CREATE
// USERs go into that same file, the instance's security database.
void FirebirdServer::createSecurityDatabase() const
{
    const FirebirdInstall& install = FirebirdInstall::find();
    const fs::path database = root_ / "data" / "security3.fdb";
    createDatabaseFile(database);
    const fs::path script = root_ / "security.sql";
    {
        // The inner block closes the script before isql opens it.
        std::ofstream out(script);
        // The packaged script's work is committed before the users are added; the last COMMIT then
        // makes the users permanent.
        out << readText(install.securitySql) << "\nCOMMIT;\n";
        for (const auto& [user, password] : passwords_)
            out << "CREATE USER " << user << " PASSWORD '" << password << "';\n";
        out << "COMMIT;\n";
        if (!out.flush())
            throw std::runtime_error("cannot write " + script.string());
    }
    const fs::path log = root_ / "isql.log";
    // With -b isql stops at the first failing statement, so a broken script shows up in the exit
    // status checked below instead of leaving a half-filled database.
    const pid_t pid = startTiedProcess(
        {install.isql.string(), "-q", "-b", "-user", kAdminUser, "-i", script.string(), database.string()},
        instanceEnvironment(root_), log);
    const int status = waitForTiedProcess(pid);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("Firebird test server: building the security database failed:\n" + readText(log));
}

bool FirebirdServer::launch()
{
    const FirebirdInstall& install = FirebirdInstall::find();
    pid_ = startTiedProcess({install.server.string()}, instanceEnvironment(root_), root_ / "server.log");
    const std::string address = "127.0.0.1/" + std::to_string(port_) + ":";
    const auto deadline = Clock::now() + kStartDeadline;
    std::string failure;
    while (Clock::now() < deadline) {
        // Checked before each probe, so a server that died at once costs no wait until the
        // deadline.
        if (tiedProcessEnded(pid_)) {
            // Forgets the ended process, so that a later stop() does not act on its old number.
            pid_ = -1;  // e.g. it could not bind the port
            return false;
        }
        switch (probe(address, passwords_.at(kAdminUser), failure)) {
        case Probe::Ready:
            return true;
        case Probe::Foreign:
            // Our own process may still be running although another server answered on the port.
            // It is stopped before the next attempt overwrites pid_.
            stop();
            return false;
        case Probe::NotYet:
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            break;
        }
    }
    // Running out of time throws instead of returning false, so the constructor does not try
    // another port.
    stop();
    throw std::runtime_error("Firebird test server did not accept connections on port " + std::to_string(port_) +
                             " in time; last failure: " + failure);
}

void FirebirdServer::stop()
{
    // pid_ can be -1 here, for example when prepareRoot() threw before any launch or after
    // launch() already stopped the server, so stopTiedProcess() has to accept that value.
    stopTiedProcess(pid_, kStopGrace);
    pid_ = -1;
}

}  // namespace test_support
