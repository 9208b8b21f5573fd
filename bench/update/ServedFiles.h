#pragma once
// The benchmark's own Firebird server on this machine, and links with a 5 ms
// and a 50 ms round trip in front of it (a store on a VPN), for the variants
// that reach their copy of the file through a server as a back office with
// tills, or head office, does.
#include "IdleTill.h"

#include "support/DelayProxy.h"
#include "support/FirebirdServer.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace update_bench {

enum class Link { None, Near, Far };

class ServedFiles {
public:
    static constexpr std::chrono::milliseconds kNearRoundTrip{5};
    static constexpr std::chrono::milliseconds kFarRoundTrip{50};

    // Starts the server, and the links.
    ServedFiles();
    ~ServedFiles();

    // The connection string of `file` straight to the server, or over a link.
    std::string connectionString(const std::filesystem::path& file, Link link) const;
    // The program's login, for a child's environment.
    std::vector<std::string> loginEnvironment() const;
    // An idle till attached to `file` directly (the link is the back office's).
    std::unique_ptr<IdleTill> attachTill(const std::filesystem::path& file) const;

private:
    test_support::FirebirdServer server_;
    test_support::DelayProxy near_;
    test_support::DelayProxy far_;
};

}  // namespace update_bench
