#pragma once
// One back-office database named on the command line, in a stores file or
// in the settings file: a folder that holds VURADEZ.GDB, as the window takes
// it, or a Firebird connection string "host[/port]:file-path".
//   "/srv/store1"                 -> connects to "/srv/store1/VURADEZ.GDB"
//   "store7/3051:/data/VURADEZ.GDB" -> connects to it as given
#include <string>

#include "cli/Login.h"

namespace cli {

struct StoreTarget {
    std::string named;             // the store's name, for messages, tables and the report
    std::string database;          // as given
    std::string connectionString;  // what the session connects to
    // What the journal records, so a revert reaches the same file from any
    // working folder: a local path made absolute.
    std::string journalDatabase;
    bool remote = false;
    bool namedInStoresFile = false;  // its name goes into its journal
    Login login;
    // Known before connecting (a missing folder, a password file others may
    // read): the store fails with it and is never connected.
    std::string problem;
};

// Named by the database itself, with no login yet.
StoreTarget storeTarget(const std::string& database);

}  // namespace cli
