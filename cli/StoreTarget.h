#pragma once
// One back-office database named on the command line or in the settings file:
// a folder that holds VURADEZ.GDB, as the window takes it, or a Firebird
// connection string "host[/port]:file-path".
//   "/srv/store1"                 -> connects to "/srv/store1/VURADEZ.GDB"
//   "store7/3051:/data/VURADEZ.GDB" -> connects to it as given
#include <string>

namespace cli {

struct StoreTarget {
    std::string named;             // as given, for messages and tables
    std::string connectionString;  // what the session connects to
    // What the journal records, so a revert reaches the same file from any
    // working folder: a local path made absolute.
    std::string journalDatabase;
    bool remote = false;
};

StoreTarget storeTarget(const std::string& named);

}  // namespace cli
