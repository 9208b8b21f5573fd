// The journals' default home, the user's data folder, and the window's
// settings home, the user's config folder: both named by the system.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/UserFolders.h"

namespace {

#ifdef _WIN32
TEST(UserFolders, DataFolderIsTheUsersLocalApplicationData)
{
    const std::string folder = platform::userDataFolder();
    ASSERT_GE(folder.size(), 3u);
    EXPECT_EQ(folder.substr(1, 2), ":\\") << folder;
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(std::u8string(folder.begin(), folder.end()))))
        << folder;
    EXPECT_EQ(platform::userConfigFolder(), folder);
}
#else
// Sets (or, given nothing, unsets) a variable while it lives.
class Variable {
public:
    Variable(const char* name, std::optional<std::string> value) : name_(name)
    {
        if (const char* now = std::getenv(name)) saved_ = now;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~Variable()
    {
        if (saved_) ::setenv(name_, saved_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(UserFolders, DataAndConfigFoldersFollowTheXdgRules)
{
    const struct {
        const char* variable;
        std::string (*folder)();
        std::string inHome;
    } kinds[] = {
        {"XDG_DATA_HOME", platform::userDataFolder, ".local/share"},
        {"XDG_CONFIG_HOME", platform::userConfigFolder, ".config"},
    };
    const struct {
        std::optional<std::string> set, home;
        std::string expected;  // "~/" stands for the home folder's fallback
    } cases[] = {
        {"/set/home", "/home/me", "/set/home"},
        {"relative/set", "/home/me", "~/"},  // relative: to be ignored
        {"", "/home/me/", "~/"},
        {std::nullopt, "/home/me", "~/"},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.variable);
        for (const auto& c : cases) {
            Variable set(kind.variable, c.set), home("HOME", c.home);
            EXPECT_EQ(kind.folder(), c.expected == "~/" ? "/home/me/" + kind.inHome : c.expected);
        }
        // Without HOME the user database says where home is.
        Variable set(kind.variable, std::nullopt), home("HOME", std::nullopt);
        const std::string folder = kind.folder();
        EXPECT_EQ(folder.front(), '/');
        EXPECT_TRUE(folder.ends_with("/" + kind.inHome)) << folder;
    }
}
#endif

} // namespace
