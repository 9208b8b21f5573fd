// The settings file must read files written by earlier installs the way they
// were always read, and a write must never disturb anything but its own key.
#include "pricing/Errors.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using settings::IniFile;

namespace {

// One spelling of the key's line and the number that must come out of it.
struct IntegerCase {
    const char* line;      // the TAXCODE line, or nullptr for no key at all
    std::int32_t expected;  // position read
};

// GoogleTest calls this to show a parameter. The null check matters because streaming a null char
// pointer is undefined.
void PrintTo(const IntegerCase& c, std::ostream* os) { *os << (c.line ? c.line : "(no key)"); }

class TaxCodeForms : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(TaxCodeForms, ReadAsThePlatformReadsIntegers)
{
    TempFolder dir;
    std::string content = "[VORN]\r\n";
    // For a null line the section is still written, so this case tests a missing key rather than a
    // missing section.
    if (GetParam().line) content += std::string(GetParam().line) + "\r\n";
    dir.write("Update.ini", content);
    EXPECT_EQ(settings::Settings(dir.bytes("Update.ini")).read().taxCodeIndex, GetParam().expected) << content;
}

// 0x3 and $3 are both read as hexadecimal, and a pair of quotes is dropped before conversion. Text
// that is not wholly an integer, such as 3.0 or a bare 0x, falls back to 0. Positions are not
// checked against the list at this stage: 9 and -1 come back as they are.
INSTANTIATE_TEST_SUITE_P(Settings, TaxCodeForms,
                         ::testing::Values(IntegerCase{"TAXCODE=3", 3}, IntegerCase{"TAXCODE=0x3", 3},
                                           IntegerCase{"TAXCODE=$3", 3}, IntegerCase{"taxcode = 3 ", 3},
                                           IntegerCase{"TAXCODE=\"3\"", 3}, IntegerCase{"TAXCODE=abc", 0},
                                           IntegerCase{"TAXCODE=3.0", 0}, IntegerCase{"TAXCODE=", 0},
                                           IntegerCase{"TAXCODE=9", 9}, IntegerCase{"TAXCODE=-1", -1},
                                           IntegerCase{"TAXCODE=0x", 0}, IntegerCase{nullptr, 0}),
                         [](const ::testing::TestParamInfo<IntegerCase>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // index is used instead of the line, which contains characters such
                             // as = and $.
                             return "case" + std::to_string(info.index);
                         });

// The value is read as an integer first and then compared with zero: 0x10 is 16 and so true, while
// "yes" is no integer and counts as 0. The lower-case header also shows that the section is found
// whatever its case.
TEST(Settings, XjCheckIsTrueForAnyNonZeroInteger)
{
    const std::pair<const char*, bool> cases[] = {{"1", true}, {"2", true}, {"-1", true}, {"0", false},
                                                  {"yes", false}, {"", false}, {"0x10", true}};
    for (auto [value, checked] : cases) {
        TempFolder dir;
        dir.write("Update.ini", std::string("[vorn]\r\nXJCHECK=") + value + "\r\n");
        EXPECT_EQ(settings::Settings(dir.bytes("Update.ini")).read().xjSeries, checked) << value;
    }
}

TEST(Settings, DefaultsWithoutFileSectionOrKey)
{
    TempFolder dir;
    // The null entry has to come first: the folder is shared by the three rounds, and the file is
    // absent only until the first write. The cast gives the list a single element type, which the
    // loop needs to deduce it.
    for (const char* content : {static_cast<const char*>(nullptr), "[OTHER]\r\nDB_PATH=x\r\n", "[VORN]\r\n"}) {
        if (content) dir.write("Update.ini", content);
        const settings::Entries e = settings::Settings(dir.bytes("Update.ini")).read();
        EXPECT_EQ(e.dbPath, "C:\\QelDev\\NewVorn\\Db");
        EXPECT_EQ(e.oldRate, "6");
        EXPECT_EQ(e.newRate, "0");
        EXPECT_EQ(e.taxCodeIndex, 0);
        EXPECT_FALSE(e.xjSeries);
        const settings::DatabaseLogin login = settings::Settings(dir.bytes("Update.ini")).readLogin();
        EXPECT_EQ(login.userName, "BVTTOY");
        EXPECT_EQ(login.password, "");
    }
}

// The entries keep what was typed (and written back as typed); the change
// they ask for is read from them: the list position as its tax code, the
// rates by the one conversion.
TEST(Settings, EntriesGiveTheChangeTheyAskFor)
{
    TempFolder dir;
    // Position 8 becomes tax code "9", since codes start at 1 and positions at 0. The blanks
    // around 06 and the tab after 7 do not reach the change.
    dir.write("Update.ini", "[VORN]\r\nOLDRATE= 06 \r\nNEWRATE=7\t\r\nTAXCODE=8\r\nXJCHECK=1\r\n");
    const settings::Entries e = settings::Settings(dir.bytes("Update.ini")).read();
    EXPECT_EQ(e.change(), (pricing::RateChange{6, 7, "9", true}));

    // Positions 0 to 8 give "1" to "9"; one outside that range gives an empty code rather than an
    // error.
    const std::pair<std::int32_t, const char*> positions[] = {{0, "1"}, {8, "9"}, {-1, ""}, {9, ""}, {-2, ""}};
    for (const auto& [index, code] : positions) {
        settings::Entries entries;
        entries.taxCodeIndex = index;
        EXPECT_EQ(entries.taxCode(), code) << index;
        EXPECT_EQ(entries.change().taxCode, code) << index;
    }

    settings::Entries tooLarge;
    tooLarge.newRate = "2147483648";
    // A rate too large is held as text without complaint; the failure comes when the change is
    // asked for.
    EXPECT_THROW(tooLarge.change(), pricing::ConversionError);
}

TEST(IniFile, TextValuesLoseSurroundingBlanksAndOnePairOfQuotes)
{
    TempFolder dir;
    dir.write("x.ini", "; comment\r\n[Vorn]\r\n"
                       "A=  spaced  \r\nB=\"quoted\"\r\nC='single'\r\nD=\"\"twice\"\"\r\n"
                       "E=\r\nF=\"mismatched'\r\nG = a=b\r\nH=caf\xE9\r\n"
                       "[NEXT]\r\nI=elsewhere\r\n");
    IniFile ini(dir.bytes("x.ini"));
    const std::pair<const char*, const char*> cases[] = {
        {"A", "spaced"}, {"b", "quoted"},       {"C", "single"}, {"D", "\"twice\""}, {"E", ""},
        {"F", "\"mismatched'"}, {"G", "a=b"}, {"H", "caf\xE9"}, {"I", "default"}};
    for (auto [key, expected] : cases) EXPECT_EQ(ini.readString("VORN", key, "default"), expected) << key;
}

TEST(IniFile, LongValuesAreCutAt2047Characters)
{
    TempFolder dir;
    // Of the 3000 characters the last 953 are dropped without an error. The lines end in a bare
    // \n, which is read as well.
    dir.write("x.ini", "[VORN]\nDB_PATH=" + std::string(3000, 'p') + "\n");
    EXPECT_EQ(IniFile(dir.bytes("x.ini")).readString("VORN", "DB_PATH", "").size(), 2047u);
}

TEST(IniFile, WritesChangeOnlyTheirOwnKey)
{
    TempFolder dir;
    // Keys in other cases, a blank line before the next section, the same key in that section and
    // a last line ending in \n are all there to be disturbed by a careless write.
    const std::string before = "; set up by the installer\r\n"
                               "[vorn]\r\n"
                               "db_user = CASHIER\r\n"
                               "DB_PASSWORD=s3cret\r\n"
                               "oldrate=5\r\n"
                               "\r\n"
                               "[OTHER]\r\n"
                               "OLDRATE=untouched\n";
    dir.write("Update.ini", before);
    settings::Settings(dir.bytes("Update.ini")).write({"/srv/db", " 6 ", "7", -1, true});
    const std::string after = dir.read("Update.ini");
    // OLDRATE is replaced where it stood, taking the writer's spelling and keeping its typed
    // blanks. The four keys not yet there go after the section's last entry, ahead of the blank
    // line.
    EXPECT_EQ(after, "; set up by the installer\r\n"
                     "[vorn]\r\n"
                     "db_user = CASHIER\r\n"
                     "DB_PASSWORD=s3cret\r\n"
                     "OLDRATE= 6 \r\n"
                     "DB_PATH=/srv/db\r\n"
                     "NEWRATE=7\r\n"
                     "TAXCODE=-1\r\n"
                     "XJCHECK=1\r\n"
                     "\r\n"
                     "[OTHER]\r\n"
                     "OLDRATE=untouched\n");
    const settings::Entries e = settings::Settings(dir.bytes("Update.ini")).read();
    EXPECT_EQ(e.oldRate, "6");  // blanks typed around it are gone at the next read
    EXPECT_EQ(e.taxCodeIndex, -1);
    EXPECT_EQ(settings::Settings(dir.bytes("Update.ini")).readLogin().userName, "CASHIER");
}

TEST(IniFile, WriteCreatesFileAndSection)
{
    TempFolder dir;
    settings::Settings(dir.bytes("Update.ini")).write({"D:\\db", "6", "0", 0, false});
    EXPECT_EQ(dir.read("Update.ini"), "[VORN]\r\nDB_PATH=D:\\db\r\nOLDRATE=6\r\nNEWRATE=0\r\nTAXCODE=0\r\nXJCHECK=0\r\n");

    dir.write("other.ini", "[A]\r\nK=v");  // no line end at the end of the file
    // The last line has no end, so one is added first; otherwise the new header would run on as
    // K=v[VORN] and become part of that value.
    IniFile(dir.bytes("other.ini")).writeString("VORN", "OLDRATE", "6");
    EXPECT_EQ(dir.read("other.ini"), "[A]\r\nK=v\r\n[VORN]\r\nOLDRATE=6\r\n");
}

TEST(IniFile, UnwritableLocationRaisesTheOperatorsMessage)
{
    TempFolder dir;
    // The parent folder does not exist, so the file cannot be created, even by root.
    const std::string path = dir.bytes("missing") + "/Update.ini";
    try {
        settings::Settings(path).write({});
        FAIL() << "no failure";
    } catch (const settings::IniWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
    // The failed write must not have made the missing folder on its way.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

} // namespace
