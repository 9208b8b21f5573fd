#pragma once
// Where the machine's Firebird 3 packages keep the pieces a private server
// instance is built from. Only read, never changed.
#include <filesystem>

namespace test_support {

struct FirebirdInstall {
    std::filesystem::path server;        // the server program (Super mode)
    std::filesystem::path securitySql;   // builds the tables of a security database
    std::filesystem::path isql;          // runs that script
    std::filesystem::path engineFolder;  // plugins/, intl/, lib/, firebird.msg, ...

    // Asks dpkg which files the packages installed, so any architecture's
    // folders are found; falls back to Debian's usual paths. Looked up once.
    // Throws std::runtime_error naming what is missing and which package has it.
    static const FirebirdInstall& find();
};

}  // namespace test_support
