#include "ServedFiles.h"

#include "ServerLogin.h"

#include <stdexcept>

namespace update_bench {

using test_support::FirebirdServer;

ServedFiles::ServedFiles(bool withLink)
{
    if (!withLink) return;
    link_ = std::make_unique<test_support::DelayProxy>(server_.port(), kLinkRoundTrip);
    link_->start();
}

ServedFiles::~ServedFiles()
{
    if (link_) link_->stop();
}

std::string ServedFiles::connectionString(const std::filesystem::path& file, bool overLink) const
{
    if (!overLink) return server_.connectionString(file);
    if (!link_) throw std::logic_error("no link was started");
    return "127.0.0.1/" + std::to_string(link_->port()) + ":" + file.string();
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
