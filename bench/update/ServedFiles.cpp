/*
 * Runs a Firebird server with two delaying relays in front of it, and gives out connection strings
 * that lead to a file directly or through one of them.
 */
#include "ServedFiles.h"

#include "ServerLogin.h"

namespace update_bench {

using test_support::FirebirdServer;

// Both links need the server's port, so server_ must stay declared before them.
ServedFiles::ServedFiles() : near_(server_.port(), kNearRoundTrip), far_(server_.port(), kFarRoundTrip)
{
    near_.start();
    far_.start();
}

ServedFiles::~ServedFiles()
{
    near_.stop();
    far_.stop();
}

std::string ServedFiles::connectionString(const std::filesystem::path& file, Link link) const
{
    if (link == Link::None) return server_.connectionString(file);
    const test_support::DelayProxy& proxy = link == Link::Near ? near_ : far_;
    // Firebird's host/port:path form, with the relay's port in place of the server's.
    return "127.0.0.1/" + std::to_string(proxy.port()) + ":" + file.string();
}

std::vector<std::string> ServedFiles::loginEnvironment() const
{
    return update_bench::loginEnvironment(FirebirdServer::kProgramUser,
                                          server_.password(FirebirdServer::kProgramUser));
}

std::unique_ptr<IdleTill> ServedFiles::attachTill(const std::filesystem::path& file) const
{
    return std::make_unique<IdleTill>(server_.connectionParams(file, FirebirdServer::kTestUser));
}

}  // namespace update_bench
