#pragma once
// The Firebird client's one entry point the program calls,
// fb_get_master_interface, found at run time:
//   POSIX:   the one the program is linked with, else libfbclient.so.2;
//   Windows: fbclient.dll beside the program, else the system's search for
//            it (the program's folder, the system folders, PATH).
// The entry is typed loosely here, so nothing below firebird/ needs the
// client's headers; firebird/ casts it to what it is.
#include <stdexcept>

namespace platform {

using FirebirdMasterEntry = void* (*)();

// Its message says what was looked for and what to install.
class FirebirdClientMissing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Loads the client (again, after a failure: it may have been installed
// meanwhile); throws FirebirdClientMissing.
FirebirdMasterEntry firebirdMasterEntry();

} // namespace platform
