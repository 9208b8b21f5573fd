// A save must change nothing of the settings file but the values it writes:
// not the bytes of other entries, not a byte-order mark, not the link it is
// reached through, not its owner, mode or hard links; and a file it cannot
// read or write costs the defaults or a clear message, never a half file or
// a temporary file left behind.
#include "settings/Settings.h"
#include "support/TempFolder.h"

#include <csignal>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string mark = "\xEF\xBB\xBF";
const std::string entries = "[VORN]\r\nDB_PATH=C:\\Donn\xE9" "es\r\nOLDRATE=6\r\nNEWRATE=0\r\nTAXCODE=0\r\n"
                            "XJCHECK=0\r\nDB_USER=CASHIER\r\n";
// The same after a save that changed the old rate to 17 and nothing else.
const std::string saved = "[VORN]\r\nDB_PATH=C:\\Donn\xE9" "es\r\nOLDRATE=17\r\nNEWRATE=0\r\nTAXCODE=0\r\n"
                          "XJCHECK=0\r\nDB_USER=CASHIER\r\n";

constexpr uid_t otherUser = 65534;

// Saves as a user who owns none of the files; root may become one for a while.
class AsAnotherUser {
public:
    AsAnotherUser() : groups_(std::size_t(::getgroups(0, nullptr)))
    {
        ::getgroups(int(groups_.size()), groups_.data());
        ok_ = ::setgroups(0, nullptr) == 0 && ::setegid(otherUser) == 0 && ::seteuid(otherUser) == 0;
    }
    ~AsAnotherUser()
    {
        (void)::seteuid(0);
        (void)::setegid(0);
        (void)::setgroups(groups_.size(), groups_.data());
    }
    bool ok() const { return ok_; }

private:
    std::vector<gid_t> groups_;
    bool ok_ = false;
};

// No file grows beyond `size` bytes while this lives, as on a full disk.
class NoFileGrowsBeyond {
public:
    explicit NoFileGrowsBeyond(rlim_t size)
    {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        signalBefore_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{size, before_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~NoFileGrowsBeyond()
    {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signalBefore_);
    }

private:
    rlimit before_{};
    void (*signalBefore_)(int) = nullptr;
};

struct KeepCase {
    const char* name;
    std::function<void(const TempFolder&)> arrange;  // may skip where this system cannot lay it out
    const char* landing;                             // the file that holds the entries
    std::string landingAfter;                        // its bytes after the save
    bool readsEntries = true;  // false: nothing readable there, so the defaults are read
    bool saves = true;         // false: "Unable to write to ..." instead
    bool byAnotherUser = false;
    bool roomForLandingAfterOnly = false;  // no file may grow beyond landingAfter while saving
    std::function<void(const TempFolder&)> keeps = [](const TempFolder&) {};
};

void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }

void needRoot()
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs files of other users";
}

struct stat statusOf(const fs::path& file)
{
    struct stat s {};
    ::lstat(file.c_str(), &s);
    return s;
}

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

class SettingsFileKeeps : public ::testing::TestWithParam<KeepCase> {};

TEST_P(SettingsFileKeeps, EverythingTheSaveDidNotWrite)
{
    const KeepCase& c = GetParam();
    if (c.byAnotherUser) needRoot();
    TempFolder dir;
    c.arrange(dir);
    if (IsSkipped()) return;
    const std::set<std::string> namesBefore = namesIn(dir.path());
    const fs::path file = dir / "Update.ini";

    std::optional<AsAnotherUser> user;
    if (c.byAnotherUser) {
        fs::permissions(dir.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
        user.emplace();
        ASSERT_TRUE(user->ok());
    }
    settings::Settings settings(file.string());
    settings::Entries e = settings.read();
    EXPECT_EQ(e.dbPath, c.readsEntries ? "C:\\Donn\xE9" "es" : "C:\\QelDev\\NewVorn\\Db");
    EXPECT_EQ(settings.readLogin().userName, c.readsEntries ? "CASHIER" : "BVTTOY");
    e.oldRate = "17";
    std::string failure;
    {
        std::optional<NoFileGrowsBeyond> limit;
        if (c.roomForLandingAfterOnly) limit.emplace(c.landingAfter.size());
        try {
            settings.write(e);
        } catch (const settings::IniWriteError& error) {
            failure = error.what();
        }
    }
    user.reset();

    EXPECT_EQ(failure, c.saves ? "" : "Unable to write to " + file.string());
    EXPECT_EQ(dir.read(c.landing), c.landingAfter);
    // Nothing new but the landing file (when a link named it before it existed).
    std::set<std::string> namesAfter = namesIn(dir.path());
    namesAfter.erase(c.landing);
    namesAfter.insert(namesBefore.begin(), namesBefore.end());
    EXPECT_EQ(namesAfter, namesBefore) << "something was left behind";
    c.keeps(dir);
}

const KeepCase keepCases[] = {
    {.name = "EightBitBytesOfOtherEntries",
     .arrange = [](const TempFolder& d) { d.write("Update.ini", entries); },
     .landing = "Update.ini",
     .landingAfter = saved},
    {.name = "ByteOrderMarkBeforeTheSection",
     .arrange = [](const TempFolder& d) { d.write("Update.ini", mark + entries); },
     .landing = "Update.ini",
     .landingAfter = mark + saved},
    {.name = "FolderNamedUpdateIni",
     .arrange =
         [](const TempFolder& d) {
             fs::create_directory(d / "Update.ini");
             d.write("Update.ini/inside", "x");
         },
     .landing = "Update.ini/inside",
     .landingAfter = "x",
     .readsEntries = false,
     .saves = false},
    {.name = "RelativeLinkIntoAnotherFolder",
     .arrange =
         [](const TempFolder& d) {
             fs::create_directory(d / "shared");
             d.write("shared/real.ini", entries);
             fs::create_symlink("shared/real.ini", d / "Update.ini");
         },
     .landing = "shared/real.ini",
     .landingAfter = saved,
     .keeps = [](const TempFolder& d) { EXPECT_EQ(fs::read_symlink(d / "Update.ini"), "shared/real.ini"); }},
    {.name = "ChainOfLinksEndingAbsolute",
     .arrange =
         [](const TempFolder& d) {
             d.write("real.ini", entries);
             fs::create_symlink(d / "real.ini", d / "hop");
             fs::create_symlink("hop", d / "Update.ini");
         },
     .landing = "real.ini",
     .landingAfter = saved,
     .keeps =
         [](const TempFolder& d) {
             EXPECT_TRUE(fs::is_symlink(d / "Update.ini"));
             EXPECT_TRUE(fs::is_symlink(d / "hop"));
         }},
    {.name = "LinkToAFileNotYetThere",
     .arrange = [](const TempFolder& d) { fs::create_symlink("real.ini", d / "Update.ini"); },
     .landing = "real.ini",
     .landingAfter = "[VORN]\r\nDB_PATH=C:\\QelDev\\NewVorn\\Db\r\nOLDRATE=17\r\nNEWRATE=0\r\nTAXCODE=0\r\nXJCHECK=0\r\n",
     .readsEntries = false,
     .keeps = [](const TempFolder& d) { EXPECT_TRUE(fs::is_symlink(d / "Update.ini")); }},
    {.name = "Mode",
     .arrange =
         [](const TempFolder& d) {
             d.write("Update.ini", entries);
             ::chmod((d / "Update.ini").c_str(), 0640);
         },
     .landing = "Update.ini",
     .landingAfter = saved,
     .keeps = [](const TempFolder& d) { EXPECT_EQ(statusOf(d / "Update.ini").st_mode & 07777, 0640u); }},
    {.name = "OwnerAndGroup",
     .arrange =
         [](const TempFolder& d) {
             needRoot();
             d.write("Update.ini", entries);
             ::chown((d / "Update.ini").c_str(), 12345, 23456);
             ::chmod((d / "Update.ini").c_str(), 0600);
         },
     .landing = "Update.ini",
     .landingAfter = saved,
     .keeps =
         [](const TempFolder& d) {
             const struct stat s = statusOf(d / "Update.ini");
             EXPECT_EQ(s.st_uid, 12345u);
             EXPECT_EQ(s.st_gid, 23456u);
             EXPECT_EQ(s.st_mode & 07777, 0600u);
         }},
    {.name = "HardLinks",
     .arrange =
         [](const TempFolder& d) {
             d.write("Update.ini", entries);
             fs::create_hard_link(d / "Update.ini", d / "copy.ini");
         },
     .landing = "copy.ini",
     .landingAfter = saved,
     .keeps = [](const TempFolder& d) { EXPECT_TRUE(fs::equivalent(d / "Update.ini", d / "copy.ini")); }},
    {.name = "LeftoverTemporaryThatCannotBeWritten",
     .arrange =
         [](const TempFolder& d) {
             d.write("Update.ini", entries);
             fs::create_directory(d / "Update.ini.tmp");
         },
     .landing = "Update.ini",
     .landingAfter = saved},
    // A saver who may write the file but cannot hand a new one to its owner,
    // or whose folder admits no new file: it is rewritten where it is.
    {.name = "OwnerTheSaverCannotHandOn",
     .arrange =
         [](const TempFolder& d) {
             d.write("Update.ini", entries);
             ::chmod((d / "Update.ini").c_str(), 0666);
             ::chmod(d.path().c_str(), 0777);
         },
     .landing = "Update.ini",
     .landingAfter = saved,
     .byAnotherUser = true,
     .keeps =
         [](const TempFolder& d) {
             EXPECT_EQ(statusOf(d / "Update.ini").st_uid, 0u);
             EXPECT_EQ(statusOf(d / "Update.ini").st_mode & 07777, 0666u);
         }},
    {.name = "FolderTheSaverCannotWrite",
     .arrange =
         [](const TempFolder& d) {
             d.write("Update.ini", entries);
             ::chmod((d / "Update.ini").c_str(), 0666);
         },
     .landing = "Update.ini",
     .landingAfter = saved,
     .byAnotherUser = true,
     .keeps = [](const TempFolder& d) { EXPECT_EQ(statusOf(d / "Update.ini").st_uid, 0u); }},
    {.name = "FileTheSaverMayNotWrite",
     .arrange =
         [](const TempFolder& d) {
             d.write("Update.ini", entries);
             ::chmod((d / "Update.ini").c_str(), 0644);
             ::chmod(d.path().c_str(), 0777);
         },
     .landing = "Update.ini",
     .landingAfter = entries,
     .saves = false,
     .byAnotherUser = true},
    // The disk is full when the old rate grows by a digit: no half file, and
    // the temporary file is gone again.
    {.name = "NoRoomToGrow",
     .arrange = [](const TempFolder& d) { d.write("Update.ini", entries); },
     .landing = "Update.ini",
     .landingAfter = entries,
     .saves = false,
     .roomForLandingAfterOnly = true},
};

INSTANTIATE_TEST_SUITE_P(Settings, SettingsFileKeeps, ::testing::ValuesIn(keepCases),
                         [](const ::testing::TestParamInfo<KeepCase>& info) { return info.param.name; });

} // namespace
