#pragma once
// The operator's entries as they persist in "Update.ini", section "VORN",
// beside the program file (or in the user's settings folder, SettingsFolder.h).
// The database login lives in the same section but is only ever read, when
// the session connects, and never written back.
#include "pricing/RateChange.h"
#include "settings/IniFile.h"

#include <cstdint>
#include <string>

namespace settings {

inline constexpr const char* settingsFileName = "Update.ini";
inline constexpr const char* settingsSection = "VORN";
// The user the program connects as when the settings name none.
inline constexpr const char* defaultDatabaseUser = "BVTTOY";

struct Entries {
    std::string dbPath = "C:\\QelDev\\NewVorn\\Db";
    std::string oldRate = "6";
    std::string newRate = "0";
    std::int32_t taxCodeIndex = 0;  // 0 is tax code "1"; -1 when nothing is selected
    bool xjSeries = false;

    // The tax code the list selects: "1" for index 0 to "9"; empty when none is.
    std::string taxCode() const;
    // The change the entries ask for, the rates by RateChange::parse (its
    // ConversionError for a rate that is no 32-bit integer). The entries
    // themselves stay as typed: Update.ini keeps what the operator typed.
    pricing::RateChange change() const;
};

struct DatabaseLogin {
    std::string userName;
    std::string password;  // never shown, logged or written
};

class Settings {
public:
    // The file's path as bytes.
    explicit Settings(const std::string& iniFileName) : ini_(iniFileName) {}

    // Missing file, section or key gives the defaults of Entries.
    Entries read() const;
    // Writes the five keys in a fixed order, each on its own; throws IniWriteError
    // at the first key that cannot be written (those before it stay written).
    // The user's settings folder is made first when it is missing.
    void write(const Entries& entries);
    DatabaseLogin readLogin() const;

private:
    IniFile ini_;
};

} // namespace settings
