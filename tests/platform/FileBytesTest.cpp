// A replacement lands whole or not at all, leaves nothing behind, and keeps
// what the file is. The POSIX owners, modes and links are the settings
// tests' (SettingsBytesTest); here is what every system must do, and what
// Windows keeps (attributes) or refuses (a read-only file).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/FileBytes.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using platform::FileContent;
using State = FileContent::State;

// Paths are kept relative to the folder, so the set can be compared with plain names such as
// "Update.ini". Going down into subfolders shows a leftover there too.
std::set<fs::path> namesIn(const fs::path& folder)
{
    std::set<fs::path> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) names.insert(entry.path().lexically_relative(folder));
    return names;
}

// One row: `arrange` prepares the folder, `found` is the state the first read must report,
// `replaces` is what the replacement must return. `keeps` runs after the common checks and does
// nothing unless a row gives it.
struct ReplaceCase {
    const char* name;
    std::function<void(const TempFolder&)> arrange;
    State found;
    bool replaces;
    std::function<void(const TempFolder&)> keeps = [](const TempFolder&) {};
};

// GoogleTest finds this by argument type and prints the row's name; without it a failure would
// show the struct's raw bytes.
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class FileReplacement : public ::testing::TestWithParam<ReplaceCase> {};

// Both texts are 20 bytes long, so a check of the size alone could not tell them apart. The old
// one ends in 0x1A, which the new one must not keep.
const std::string before = "[VORN]\r\nOLDRATE=6\r\n\x1A";
const std::string after = "[VORN]\r\nOLDRATE=17\r\n";

TEST_P(FileReplacement, LandsWholeOrNotAtAllAndLeavesNothingBehind)
{
    const ReplaceCase& c = GetParam();
    TempFolder dir;
    c.arrange(dir);
    // GTEST_SKIP inside `arrange` returns only from that lambda, so the test has to stop here
    // itself.
    if (IsSkipped()) return;
    const std::string file = dir.bytes("Update.ini");
    const FileContent found = platform::readFileContent(file);
    ASSERT_EQ(found.state, c.found);
    const std::string bytesBefore = found.bytes;
    // Taken before the replacement, so that a temporary file left behind shows as an extra name.
    std::set<fs::path> names = namesIn(dir.path());

    EXPECT_EQ(platform::replaceFileBytes(file, found, after), c.replaces);

    // Changes the set only for a new file: for "NewFile" it goes from empty to one name, while for
    // an existing file the insert does nothing.
    if (c.replaces) names.insert("Update.ini");
    EXPECT_EQ(namesIn(dir.path()), names) << "a file came or went";
    // A folder under that name has no bytes to compare; the names checked above already show that
    // it stayed.
    if (found.state != State::Unreadable) {
        EXPECT_EQ(platform::readFileContent(file).bytes, c.replaces ? after : bytesBefore);
    }
    c.keeps(dir);
}

const ReplaceCase replaceCases[] = {
    {"RegularFile", [](const TempFolder& d) { d.write("Update.ini", before); }, State::Regular, true},
    {"NewFile", [](const TempFolder&) {}, State::Absent, true},
    {"EmptyFile", [](const TempFolder& d) { d.write("Update.ini", ""); }, State::Regular, true},
    {"FolderOfThatName", [](const TempFolder& d) { fs::create_directory(d / "Update.ini"); }, State::Unreadable,
     false},
    {"HardLinks",
     [](const TempFolder& d) {
         d.write("Update.ini", before);
         // Both names stand for one file. Moving a new file over "Update.ini" would leave the old
         // bytes in copy.ini, so `keeps` finds `after` there only if the shared file itself was
         // rewritten.
         fs::create_hard_link(d / "Update.ini", d / "copy.ini");
     },
     State::Regular, true, [](const TempFolder& d) { EXPECT_EQ(d.read("copy.ini"), after); }},
#ifdef _WIN32
    {"Attributes",
     [](const TempFolder& d) {
         d.write("Update.ini", before);
         const std::wstring file = (d / "Update.ini").wstring();
         ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
         // Read back, because a file system may not store the attribute; the row could then prove
         // nothing.
         if (!(::GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN))
             GTEST_SKIP() << "this file system keeps no hidden attribute";
     },
     State::Regular, true,
     [](const TempFolder& d) {
         EXPECT_TRUE(::GetFileAttributesW((d / "Update.ini").wstring().c_str()) & FILE_ATTRIBUTE_HIDDEN);
     }},
    {"ReadOnlyFile",
     [](const TempFolder& d) {
         // Written first: once the file is read-only, it could not be filled.
         d.write("Update.ini", before);
         ::SetFileAttributesW((d / "Update.ini").wstring().c_str(), FILE_ATTRIBUTE_READONLY);
     },
     State::Regular, false,
     [](const TempFolder& d) {
         ::SetFileAttributesW((d / "Update.ini").wstring().c_str(), FILE_ATTRIBUTE_NORMAL);  // so it can go
     }},
#endif
};

// The row's name becomes the end of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Platform, FileReplacement, ::testing::ValuesIn(replaceCases),
                         [](const ::testing::TestParamInfo<ReplaceCase>& info) { return info.param.name; });

TEST(FileReplacement, FolderThatIsNotThereTakesNoFile)
{
    TempFolder dir;
    const std::string file = dir.bytes("missing") + "/Update.ini";
    // A missing folder reads as Absent, just like a missing file in a folder that exists; only the
    // replacement tells the two apart.
    const FileContent found = platform::readFileContent(file);
    EXPECT_EQ(found.state, State::Absent);
    EXPECT_FALSE(platform::replaceFileBytes(file, found, after));
    // The missing folder must not have been created on the way either.
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

// Bytes that are no UTF-8 name the file the system's code page says
// (Windows), or are the name (POSIX); UTF-8 is UTF-8 everywhere.
TEST(FileReplacement, NamesAreBytesConvertedOnlyAtTheEdge)
{
    TempFolder dir;
    // The literals are split because a hex escape takes in every hex digit that follows: "\xA9es"
    // would read the "e" as part of the number.
    const std::string utf8 = "Donn\xC3\xA9" "es.ini", eightBit = "Donn\xE9" "es-1252.ini";
    for (const std::string& name : {utf8, eightBit}) {
        // Joined as bytes, so that no std::filesystem path converts the name before the calls
        // under test see it.
        const std::string file = dir.bytes() + "/" + name;
        ASSERT_TRUE(platform::replaceFileBytes(file, platform::readFileContent(file), after)) << name;
        EXPECT_EQ(platform::readFileContent(file).bytes, after);
    }
    // As UTF-8 on Windows; as the bytes they are on POSIX.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace(name.begin(), name.end());
    }
#ifdef _WIN32
    if (::GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is " << ::GetACP() << ", not 1252";
    // In code page 1252 the byte E9 is U+00E9, which is C3 A9 in UTF-8, so the second name comes
    // back one byte longer.
    EXPECT_EQ(names, (std::set<std::string>{utf8, "Donn\xC3\xA9" "es-1252.ini"}));
#else
    EXPECT_EQ(names, (std::set<std::string>{utf8, eightBit}));
#endif
}

} // namespace
