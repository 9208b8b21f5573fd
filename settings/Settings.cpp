/*
 * Carries the operator's entries between an Entries value and the INI file, key by key. Nothing is
 * cached here, so each read shows the file as it then is. Rates travel as text and become numbers
 * only in change().
 */
#include "settings/Settings.h"

#include "settings/SettingsFolder.h"

namespace settings {

std::string Entries::taxCode() const
{
    // The index may come from an edited file, so it is bounded: 8 gives "9", 9 gives the empty
    // text.
    return taxCodeIndex >= 0 && taxCodeIndex <= 8 ? std::to_string(taxCodeIndex + 1) : std::string();
}

pricing::RateChange Entries::change() const { return pricing::RateChange::parse(oldRate, newRate, taxCode(), xjSeries); }

Entries Settings::read() const
{
    const Entries defaults;
    Entries e;
    e.dbPath = ini_.readString(settingsSection, "DB_PATH", defaults.dbPath);
    // A key that is present but empty stays empty; the default stands in only when the key is not
    // found.
    e.oldRate = ini_.readString(settingsSection, "OLDRATE", defaults.oldRate);
    e.newRate = ini_.readString(settingsSection, "NEWRATE", defaults.newRate);
    e.taxCodeIndex = ini_.readInteger(settingsSection, "TAXCODE", defaults.taxCodeIndex);
    e.xjSeries = ini_.readBool(settingsSection, "XJCHECK", defaults.xjSeries);
    return e;
}

void Settings::write(const Entries& e)
{
    // Has to precede the first key, since writing a key makes no folder.
    makeUserSettingsFolderFor(ini_.path());
    ini_.writeString(settingsSection, "DB_PATH", e.dbPath);
    ini_.writeString(settingsSection, "OLDRATE", e.oldRate);
    ini_.writeString(settingsSection, "NEWRATE", e.newRate);
    ini_.writeInteger(settingsSection, "TAXCODE", e.taxCodeIndex);
    ini_.writeBool(settingsSection, "XJCHECK", e.xjSeries);
}

DatabaseLogin Settings::readLogin() const
{
    return {ini_.readString(settingsSection, "DB_USER", defaultDatabaseUser),
            ini_.readString(settingsSection, "DB_PASSWORD", "")};
}

} // namespace settings
