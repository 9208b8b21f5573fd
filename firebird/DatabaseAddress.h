#pragma once
// Where a back-office database is: a file path opened on this machine (in
// process, or through the local server that holds it), or a Firebird
// connection string naming a server:
//   "/srv/store/VURADEZ.GDB"          -> local, path as given
//   "store7:/data/VURADEZ.GDB"        -> host "store7", default port
//   "10.1.2.3/3051:/data/VURADEZ.GDB" -> host "10.1.2.3", port "3051"
//   "C:\Db\VURADEZ.GDB"               -> local (a drive letter is no host)
#include <string>

namespace firebird {

class DatabaseSession;

struct DatabaseAddress {
    std::string host;  // empty for a local file
    std::string port;  // empty for the default
    std::string path;  // the file path on that machine

    bool remote() const { return !host.empty(); }
};

DatabaseAddress parseDatabaseAddress(const std::string& connectionString);

// The same database however it was named: a trailing or doubled separator,
// a relative path, a symbolic link or "localhost:" for this machine all give
// the same text. The path is the one the engine itself opened, asked from the
// connected session; the host is lower-cased, loopback names count as this
// machine, and the default port is left out.
//   "/srv/store//VURADEZ.GDB" (a link to /data/s1) -> "local:/data/s1/VURADEZ.GDB"
//   "Store7/3050:/data/VURADEZ.GDB"                -> "store7:/data/VURADEZ.GDB"
std::string databaseIdentity(DatabaseSession& connected, const std::string& connectionString);

}  // namespace firebird
