#include "firebird/DatabaseAddress.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "firebird/Query.h"
#include "platform/FileStatus.h"
#include "platform/HostAddresses.h"
#include "platform/ThisProcess.h"

namespace firebird {
namespace {

constexpr const char* kDefaultPort = "3050";
constexpr const char* kThisMachine = "local";

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isWindowsPath(const std::string& path)
{
    const bool drive = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
    return drive || path.rfind("\\\\", 0) == 0;
}

// The host as its address says: "local" for this machine, else the lowest
// address it resolves to, with the port when not the default. Kept for the
// process: the same name is asked about for many journals.
std::string canonicalHost(const std::string& host, const std::string& port)
{
    static std::mutex mutex;
    static std::map<std::string, std::string> known;
    const std::string name = lowerCase(host);
    {
        std::lock_guard lock(mutex);
        if (const auto at = known.find(name); at != known.end())
            return at->second == kThisMachine || port.empty() || port == kDefaultPort ? at->second
                                                                                      : at->second + "/" + port;
    }
    const std::vector<std::string> addresses = platform::hostAddresses(name);
    std::string found;
    if (name == kThisMachine || std::any_of(addresses.begin(), addresses.end(), platform::isThisMachine))
        found = kThisMachine;
    else if (addresses.empty())
        found = name;  // not known here: the name is all there is
    else
        found = addresses.front().find(':') == std::string::npos ? addresses.front() : "[" + addresses.front() + "]";
    {
        std::lock_guard lock(mutex);
        known.emplace(name, found);
    }
    return canonicalHost(host, port);
}

// The id as the journal's "#database_id" has always held it: the host as
// typed (lower case), only "localhost", 127.0.0.1 and ::1 for this machine.
std::string typedId(const DatabaseAddress& address, const std::string& path)
{
    std::string host = lowerCase(address.host);
    if (host.empty() || host == "localhost" || host == "127.0.0.1" || host == "::1") return "local:" + path;
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    if (!address.port.empty() && address.port != kDefaultPort) host += "/" + address.port;
    return host + ":" + path;
}

std::string canonicalId(const DatabaseAddress& address, std::string path)
{
    const std::string host = address.host.empty() ? kThisMachine : canonicalHost(address.host, address.port);
    // On this machine the file itself tells spellings apart (and the id stays
    // as earlier versions wrote it); another Windows server's paths are
    // compared without case, as that server opens them.
    if (host != kThisMachine && isWindowsPath(path)) path = lowerCase(path);
    return host + ":" + path;
}

}  // namespace

DatabaseAddress parseDatabaseAddress(const std::string& connectionString)
{
    const DatabaseAddress local{{}, {}, connectionString};
    std::size_t colon = connectionString.find(':');
    // An IPv6 address stands in brackets: "[::1]/3051:path".
    if (!connectionString.empty() && connectionString.front() == '[') {
        const std::size_t close = connectionString.find(']');
        if (close == std::string::npos) return local;
        colon = connectionString.find(':', close);
    }
    if (colon == std::string::npos) return local;
    // "host" or "host/port" before the colon; a path ("/srv/a:b"), a drive
    // letter ("C:") or a Windows folder is no host.
    const std::string prefix = connectionString.substr(0, colon);
    if (prefix.size() < 2 || prefix.front() == '/' || prefix.find('\\') != std::string::npos) return local;
    const std::size_t close = prefix.front() == '[' ? prefix.find(']') : 0;
    const std::size_t slash = prefix.find('/', close);
    if (slash != std::string::npos && (slash + 1 == prefix.size() || prefix.find('/', slash + 1) != std::string::npos))
        return local;
    std::string host = prefix.substr(0, slash);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::string port = slash == std::string::npos ? std::string() : prefix.substr(slash + 1);
    return {host, port, connectionString.substr(colon + 1)};
}

DatabaseIdentity databaseIdentity(DatabaseSession& connected, const std::string& connectionString)
{
    const DatabaseAddress address = parseDatabaseAddress(connectionString);
    Query query(connected);
    query.openSelect("SELECT MON$DATABASE_NAME FROM MON$DATABASE");
    std::string path = query.eof() ? address.path : query.columnAsString(0);
    while (!path.empty() && path.back() == ' ') path.pop_back();

    DatabaseIdentity identity;
    identity.id = typedId(address, path);
    identity.resolved = canonicalId(address, path);
    // A device and file number hold on this machine only: its name goes with them.
    if (identity.resolved.rfind(std::string(kThisMachine) + ":", 0) == 0)
        if (const std::string file = platform::fileIdentity(path); !file.empty())
            identity.file = lowerCase(platform::hostName()) + ":" + file;
    return identity;
}

std::string canonicalDatabaseId(const std::string& id)
{
    const DatabaseAddress address = parseDatabaseAddress(id);
    if (!address.remote()) return id;
    return canonicalId(address, address.path);
}

bool sameDatabase(const DatabaseIdentity& a, const DatabaseIdentity& b)
{
    if (!a.file.empty() && a.file == b.file) return true;
    if (a.id == b.id || (!a.resolved.empty() && a.resolved == b.resolved)) return true;
    // Resolved now: what an earlier version's id names, and where a name leads today.
    const std::string aNow = canonicalDatabaseId(a.id), bNow = canonicalDatabaseId(b.id);
    return aNow == bNow || aNow == b.resolved || a.resolved == bNow;
}

}  // namespace firebird
