/*
 * Splits a connection string at its first colon into host, port and path, and builds one
 * comparable text per database from it. The split looks at the text alone. The identity also needs
 * a connected session, because its path comes from the engine while host and port come from the
 * string.
 */
#include "firebird/DatabaseAddress.h"

#include <algorithm>
#include <cctype>

#include "firebird/Query.h"

namespace firebird {
namespace {

constexpr const char* kDefaultPort = "3050";

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isLoopback(const std::string& host)
{
    return host == "localhost" || host == "127.0.0.1" || host == "::1" || host == "[::1]";
}

}  // namespace

DatabaseAddress parseDatabaseAddress(const std::string& connectionString)
{
    const DatabaseAddress local{{}, {}, connectionString};
    const std::size_t colon = connectionString.find(':');
    if (colon == std::string::npos) return local;
    // "host" or "host/port" before the colon; a path ("/srv/a:b"), a drive
    // letter ("C:") or a Windows folder is no host.
    const std::string prefix = connectionString.substr(0, colon);
    if (prefix.size() < 2 || prefix.front() == '/' || prefix.find('\\') != std::string::npos) return local;
    const std::size_t slash = prefix.find('/');
    // An empty port ("store7/:") or a second slash ("a/b/c:") makes the whole string a local path;
    // "store7/3051:" has exactly one slash with text behind it and goes on.
    if (slash != std::string::npos && (slash + 1 == prefix.size() || prefix.find('/', slash + 1) != std::string::npos))
        return local;
    if (slash == std::string::npos) return {prefix, {}, connectionString.substr(colon + 1)};
    return {prefix.substr(0, slash), prefix.substr(slash + 1), connectionString.substr(colon + 1)};
}

std::string databaseIdentity(DatabaseSession& connected, const std::string& connectionString)
{
    const DatabaseAddress address = parseDatabaseAddress(connectionString);
    Query query(connected);
    query.openSelect("SELECT MON$DATABASE_NAME FROM MON$DATABASE");
    std::string path = query.eof() ? address.path : query.columnAsString(0);
    while (!path.empty() && path.back() == ' ') path.pop_back();

    std::string host = lowerCase(address.host);
    // A loopback host loses its port as well, so "localhost/3051:" and a plain path give the same
    // "local:" text.
    if (host.empty() || isLoopback(host)) return "local:" + path;
    if (!address.port.empty() && address.port != kDefaultPort) host += "/" + address.port;
    return host + ":" + path;
}

}  // namespace firebird
