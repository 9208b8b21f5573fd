#pragma once
// The benchmark's own Firebird server on this machine, and a link with a
// 5 ms round trip in front of it, for the variants that reach their copy of
// the file through a server as a back office with tills does.
#include "IdleTill.h"

#include "support/DelayProxy.h"
#include "support/FirebirdServer.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace update_bench {

class ServedFiles {
public:
    static constexpr std::chrono::milliseconds kLinkRoundTrip{5};

    // Starts the server, and the link when asked for.
    explicit ServedFiles(bool withLink);
    ~ServedFiles();

    // The connection string of `file` straight to the server, or over the link.
    std::string connectionString(const std::filesystem::path& file, bool overLink) const;
    // The program's login, for a child's environment.
    std::vector<std::string> loginEnvironment() const;
    // An idle till attached to `file` directly (the link is the back office's).
    std::unique_ptr<IdleTill> attachTill(const std::filesystem::path& file) const;

private:
    test_support::FirebirdServer server_;
    std::unique_ptr<test_support::DelayProxy> link_;
};

}  // namespace update_bench
