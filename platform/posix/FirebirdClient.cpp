/*
 * Finds the Firebird client's entry function at run time, first among the libraries already loaded
 * and then by loading the client itself. When neither works, the exception tells the user what to
 * install.
 */
#include "platform/FirebirdClient.h"

#include <dlfcn.h>
#include <string>

namespace platform {
namespace {

constexpr const char* entryName = "fb_get_master_interface";
constexpr const char* clientLibrary = "libfbclient.so.2";

} // namespace

FirebirdMasterEntry firebirdMasterEntry()
{
    // The program is normally linked with the client: take that one.
    if (void* linked = ::dlsym(RTLD_DEFAULT, entryName)) return reinterpret_cast<FirebirdMasterEntry>(linked);
    // The library is not closed again, so the returned pointer stays valid. RTLD_NOW makes
    // unresolved symbols fail here and not at a later call.
    void* library = ::dlopen(clientLibrary, RTLD_NOW | RTLD_GLOBAL);
    if (!library) {
        // dlerror may return null, which must not reach the string.
        const char* reason = ::dlerror();
        throw FirebirdClientMissing(std::string("The Firebird client library ") + clientLibrary +
                                    " could not be loaded (" + (reason ? reason : "not found") +
                                    "): install the Firebird 3 client (Debian: apt-get install libfbclient2).");
    }
    if (void* entry = ::dlsym(library, entryName)) return reinterpret_cast<FirebirdMasterEntry>(entry);
    throw FirebirdClientMissing(std::string(clientLibrary) + " has no " + entryName +
                                ": install the Firebird 3 client (Debian: apt-get install libfbclient2).");
}

} // namespace platform
