#pragma once
// What preview and apply are asked to do: the stores with their logins, the
// two rates, the tax code and the flag layout, from the --settings file with
// the options (--db, --stores, ...) laid over it. Checked as the window checks
// its entries, with the window's messages, before anything is connected.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "cli/StoreTarget.h"
#include "cli/StoresFile.h"
#include "pricing/RateChange.h"

namespace cli {

struct ChangeRequest {
    std::vector<StoreTarget> stores;
    pricing::RateChange change;
};

// The login of a store of a stores file: its own user and password file
// where it gives them, else the common login's. A password file that cannot
// be used sets `problem` (that store fails alone); for a store that has a
// problem already, none is read.
Login storeLogin(const StoreEntry& entry, const Login& common, std::string& problem);

// A settings file that cannot be read would silently give the window's
// defaults (and its login): a usage error instead.
void requireReadableSettings(const std::filesystem::path& settingsFile);

// Throws UsageError with every problem of the options found, in the window's
// order: the stores, the rate checks, then the tax code. A problem of one
// store (its folder fails the window's checks, its password file cannot be
// used) is not one: that store fails alone (StoreTarget::problem).
ChangeRequest resolveChangeRequest(const CommandLine& line);

}  // namespace cli
