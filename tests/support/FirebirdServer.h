#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>

#include "firebird/DatabaseSession.h"

namespace test_support {

// A Firebird server of the test program's own: a Super server on 127.0.0.1
// and a free port, running from a fresh temporary folder with its own
// configuration, lock folder and security database, so that nothing depends
// on (or touches) the machine's Firebird service. Clients in this process
// keep their default configuration: they reach it by connectionString().
//
// The security database knows three users, each with a password made up for
// this instance: SYSDBA (for the fixtures' own work), the program's user
// BVTTOY and a test user.
//
// The server is killed when this object goes, and also when the thread that
// started it ends (so a test program killed outright takes it along).
class FirebirdServer {
public:
    static constexpr const char* kAdminUser = "SYSDBA";
    static constexpr const char* kProgramUser = "BVTTOY";
    static constexpr const char* kTestUser = "TESTUSER";

    // Starts the server and returns once it accepts connections.
    // Throws std::runtime_error with the reason when it cannot.
    FirebirdServer();
    // Stops the server and removes its folder.
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer&) = delete;
    FirebirdServer& operator=(const FirebirdServer&) = delete;

    // One server for the whole test program, started on first use (from the
    // main thread, see above) and stopped when the program exits.
    static FirebirdServer& shared();

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    const std::filesystem::path& root() const { return root_; }

    // "127.0.0.1/<port>:<path>": a numeric address, since the server listens
    // on IPv4 only and "localhost" may be tried as ::1 first.
    std::string connectionString(const std::filesystem::path& database) const;
    // The password of one of the three users (names compare case-blind, as
    // the engine's do). Throws std::out_of_range for any other name.
    const std::string& password(const std::string& userName) const;
    // Opens `database` through this server as the given user.
    firebird::ConnectionParams connectionParams(const std::filesystem::path& database,
                                              const std::string& userName = kProgramUser) const;

private:
    void prepareRoot();
    void writeConfiguration() const;
    void createSecurityDatabase() const;
    // Starts the server on port_; false when the port turned out to be taken.
    bool launch();
    void stop();

    std::filesystem::path root_;
    std::map<std::string, std::string> passwords_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace test_support
