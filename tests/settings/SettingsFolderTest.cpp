// Where the window keeps Update.ini: beside the program whenever it can be
// there, else in the user's settings folder, which the first save makes.
// Real folders: a writable one, read-only ones with and without Update.ini,
// and /proc, where no one may make a file, root included.
#include "settings/Settings.h"
#include "settings/SettingsFolder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// XDG_CONFIG_HOME set while it lives.
class ConfigHome {
public:
    explicit ConfigHome(const fs::path& folder)
    {
        if (const char* now = std::getenv("XDG_CONFIG_HOME")) saved_ = now;
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~ConfigHome()
    {
        if (saved_) ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
    }

private:
    std::optional<std::string> saved_;
};

// A folder only its owner's reads reach; gets its write permission back at the end.
struct ReadOnlyFolder {
    explicit ReadOnlyFolder(bool withSettings)
    {
        if (withSettings) dir.write("Update.ini", "[VORN]\r\nOLDRATE=7\r\n");
        fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    }
    ~ReadOnlyFolder() { fs::permissions(dir.path(), fs::perms::owner_all); }
    TempFolder dir;
};

TEST(SettingsFolder, BesideTheProgramWheneverItCanBeThere)
{
    TempFolder home;
    ConfigHome configHome(home / "config");
    const std::string own = (home / "config" / "update-selling-price").string();
    // Root may write a folder without write permission: beside the program is right for it.
    const std::string ownUnlessRoot = ::geteuid() == 0 ? "" : own;

    TempFolder writable;
    ReadOnlyFolder readOnlyWithSettings(true), readOnly(false);
    const struct {
        const char* what;
        std::string programFolder;
        std::string expected;  // empty: the program's folder, as given
    } cases[] = {
        {"writable", writable.path().string() + "/", ""},
        {"read-only, with Update.ini", readOnlyWithSettings.dir.path().string(), ""},
        {"read-only", readOnly.dir.path().string(), ownUnlessRoot},
        {"/proc", "/proc/", own},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(settings::windowSettingsFolder(c.programFolder), c.expected.empty() ? c.programFolder : c.expected);
    }
    // Trying whether a file can be made there leaves none behind.
    EXPECT_TRUE(fs::is_empty(writable.path()));
    EXPECT_FALSE(fs::exists(home / "config")) << "made before any save";
}

TEST(SettingsFolder, FirstSaveMakesTheUsersFolderAndNoOther)
{
    TempFolder home;
    ConfigHome configHome(home / "config");  // missing too, as on a fresh account
    const std::string folder = settings::windowSettingsFolder("/proc");
    settings::Entries entries;
    entries.oldRate = "7";
    settings::Settings(folder + "/Update.ini").write(entries);
    EXPECT_EQ(settings::Settings(folder + "/Update.ini").read().oldRate, "7");

    // Elsewhere a missing folder stays missing, and the write fails as it did.
    const fs::path missing = home / "missing" / "Update.ini";
    EXPECT_THROW(settings::Settings(missing.string()).write(entries), settings::IniWriteError);
    EXPECT_FALSE(fs::exists(home / "missing"));
}

} // namespace
