/*
 * Finds the installed Firebird pieces by asking the package manager first and trying fixed paths
 * second. Each piece goes through locate(), which accepts only a path that exists and otherwise
 * throws, so a FirebirdInstall is either complete or not made at all. find() keeps the one result
 * for the life of the process.
 */
#include "support/FirebirdInstall.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace test_support {
namespace {

namespace fs = std::filesystem;

// The files a package installed, as `dpkg -L` lists them; empty when dpkg
// is missing or does not know the package.
std::vector<std::string> packageFiles(const std::string& package)
{
    std::vector<std::string> files;
    const std::string command = "dpkg -L " + package + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return files;
    std::string line;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe.get())) {
        // fgets() returns at most 4095 characters, so a longer path arrives in pieces; line
        // collects them until the newline shows up.
        line += buffer;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            files.push_back(line);
            line.clear();
        }
    }
    // Keeps a last line that ended without a newline.
    if (!line.empty())
        files.push_back(line);
    return files;
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    // The size test comes first so that the subtraction cannot wrap around when the text is
    // shorter than the suffix.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The first existing file of the package whose path ends with `suffix`, else
// the first existing fallback.
fs::path locate(const std::string& package, std::string_view suffix, const std::vector<fs::path>& fallbacks)
{
    // With an error code, exists() reports false instead of throwing, and the search moves on to
    // the next candidate.
    std::error_code error;
    for (const std::string& file : packageFiles(package))
        if (endsWith(file, suffix) && fs::exists(file, error))
            return file;
    for (const fs::path& file : fallbacks)
        if (fs::exists(file, error))
            return file;
    throw std::runtime_error("Firebird server piece '" + std::string(suffix) +
                             "' not found; install the Debian package " + package);
}

// Debian keeps the engine under /usr/lib/<multiarch triplet>/firebird/3.0.
std::vector<fs::path> debianEngineLibraries()
{
    std::vector<fs::path> candidates;
    std::error_code error;
    // If /usr/lib cannot be opened, the iterator equals the end and the list stays empty.
    for (const fs::directory_entry& entry : fs::directory_iterator("/usr/lib", error))
        candidates.push_back(entry.path() / "firebird/3.0/plugins/libEngine12.so");
    return candidates;
}

FirebirdInstall locateAll()
{
    FirebirdInstall install;
    install.server = locate("firebird3.0-server", "/sbin/firebird", {"/usr/sbin/firebird"});
    install.securitySql =
        locate("firebird3.0-server", "/security.sql", {"/usr/share/firebird/3.0/security.sql"});
    install.isql = locate("firebird3.0-utils", "/bin/isql-fb", {"/usr/bin/isql-fb"});
    // Two steps up from the library: .../firebird/3.0/plugins/libEngine12.so gives
    // .../firebird/3.0, the folder that holds plugins/.
    install.engineFolder =
        locate("firebird3.0-server-core", "/plugins/libEngine12.so", debianEngineLibraries())
            .parent_path()
            .parent_path();
    return install;
}

}  // namespace

const FirebirdInstall& FirebirdInstall::find()
{
    // A throw from locateAll() leaves the static uninitialised, so the next call searches again.
    static const FirebirdInstall install = locateAll();
    return install;
}

}  // namespace test_support
