#pragma once
// A chain's stores for --stores FILE: CSV (RFC 4180) with a header row naming
// the columns store and database, and optionally user and password_file, in
// any order; lines that begin with '#' are comments.
//   store,database,user,password_file
//   # moved to its own server in May
//   Store 7,10.1.2.7/3051:/data/VURADEZ.GDB,BVTTOY,/etc/vorn/store7.pw
//   Head office,/srv/headoffice,,
// `database` is what --db takes. An empty user or password_file leaves that
// part of the login as it is for --db stores. Paths are taken as given.
// Fields are separated as the header line separates its names: by ',', or
// by ';' as a spreadsheet saves CSV in a locale that writes decimal commas.
// Only a regular file is read, of at most 16 MiB.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace cli {

struct StoreEntry {
    std::string name;          // the database when the file names none
    std::string database;      // empty: the store fails, saying so
    std::string user;          // empty: the common login's
    std::string passwordFile;  // empty: the common login's password
    std::size_t line = 0;      // where the record begins, for messages
};

// Throws UsageError when the file cannot be read or its header or records do
// not fit the format (a record with more or fewer fields than the header, a
// quote out of place), naming the line;
// nothing has been connected then.
std::vector<StoreEntry> readStoresFile(const std::filesystem::path& file);

}  // namespace cli
