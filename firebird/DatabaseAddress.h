#pragma once
// Where a back-office database is: a file path opened on this machine (in
// process, or through the local server that holds it), or a Firebird
// connection string naming a server:
//   "/srv/store/VURADEZ.GDB"          -> local, path as given
//   "store7:/data/VURADEZ.GDB"        -> host "store7", default port
//   "10.1.2.3/3051:/data/VURADEZ.GDB" -> host "10.1.2.3", port "3051"
//   "[fe80::1]/3051:/data/VURADEZ.GDB"-> host "fe80::1", port "3051"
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

// What a database is, from what the server and the file system say, never
// from the text typed alone:
// - id: as the journal's "#database_id" has always held it: the host as
//   typed in lower case ("localhost", 127.0.0.1 and ::1 as "local"), the
//   port when not the default, the server's own name for the file;
// - resolved: "local:<path>" for a file on this machine (reached in process, or
//   through a server at any name or address of this machine: its host name,
//   127.x.x.x, ::1, an address of its own; the port does not matter), else
//   "<address>[/<port>]:<path>" with the server's address as its name
//   resolves (the lowest, when it has several; IPv6 in brackets) and the port
//   when not the default. The path is the server's own name for the file
//   (the one it opened: links and spellings resolved); on another machine a
//   Windows path ("C:\...", "\\server\...") in lower case.
// - file: for a file on this machine, the machine's name and the file's
//   device and file number ("backoffice1:2049:1837345",
//   platform::fileIdentity()), so that hard links are one database; empty
//   where the file is on another machine.
//   "/srv/store//VURADEZ.GDB" (a link to /data/s1) -> id and resolved "local:/data/s1/VURADEZ.GDB"
//   "Store7/3050:/data/VURADEZ.GDB" (10.0.0.7)     -> id "store7:/data/VURADEZ.GDB",
//                                                     resolved "10.0.0.7:/data/VURADEZ.GDB"
struct DatabaseIdentity {
    std::string id;
    std::string resolved;
    std::string file;
};
DatabaseIdentity databaseIdentity(DatabaseSession& connected, const std::string& connectionString);

// An id (as typed: see above) in the resolved form: its host name resolved
// now, from here. Names that
// do not resolve stay as they are. Resolutions are kept for the process.
std::string canonicalDatabaseId(const std::string& id);

// One database: the same file on this machine, the same id, or the same
// server and file once resolved (an identity of an earlier version has only
// its id, resolved now). A store whose address changed is still known by
// the name it was reached by.
bool sameDatabase(const DatabaseIdentity& a, const DatabaseIdentity& b);

}  // namespace firebird
