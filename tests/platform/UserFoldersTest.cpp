// The journals' default home: the user's data folder, which the system names.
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

TEST(UserFolders, DataFolderFollowsTheXdgRules)
{
    const struct {
        std::optional<std::string> dataHome, home;
        std::string expected;
    } cases[] = {
        {"/data/home", "/home/me", "/data/home"},
        {"relative/data", "/home/me", "/home/me/.local/share"},  // relative: to be ignored
        {"", "/home/me/", "/home/me/.local/share"},
        {std::nullopt, "/home/me", "/home/me/.local/share"},
    };
    for (const auto& c : cases) {
        Variable dataHome("XDG_DATA_HOME", c.dataHome), home("HOME", c.home);
        EXPECT_EQ(platform::userDataFolder(), c.expected);
    }
    // Without HOME the user database says where home is.
    Variable dataHome("XDG_DATA_HOME", std::nullopt), home("HOME", std::nullopt);
    const std::string folder = platform::userDataFolder();
    EXPECT_EQ(folder.front(), '/');
    EXPECT_TRUE(folder.ends_with("/.local/share")) << folder;
}
#endif

} // namespace
