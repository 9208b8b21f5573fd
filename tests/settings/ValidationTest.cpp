// Every problem in the entries gets its own message, in a fixed order.
#include "settings/Validation.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using Messages = std::vector<std::string>;

// Runs one set of entries and returns the messages in the order the callback received them. The
// boolean result goes out through ok only when a caller passes a pointer.
Messages problems(const settings::RateEntries& e, bool* ok = nullptr)
{
    Messages shown;
    bool result = settings::validateEntries(e, [&](const std::string& m) { shown.push_back(m); });
    if (ok) *ok = result;
    return shown;
}

TEST(Validation, ReportsEveryProblemInOrder)
{
    TempFolder dir;
    dir.write("VURADEZ.GDB", "");
    // A folder that bears the database's name: a check that only asked whether the path exists
    // would accept it, yet the last case expects the missing-file message.
    std::filesystem::create_directories(dir / "folder-only" / "VURADEZ.GDB");
    const std::string db = dir.bytes();
    const std::string missing = "VURADEZ.GDB not found in mention path";

    struct Case {
        settings::RateEntries entries;
        Messages expected;
    };
    // Blanks around a value are tolerated, as " 6 " passes, but "6 5" fails because of the inner
    // one. A lone " " counts as no input, and 99999999999 draws no message although it exceeds 32
    // bits.
    const Case cases[] = {
        {{db, "6", "7"}, {}},
        {{"  " + db + "\t", " 6 ", "06"}, {}},
        {{db + "/", "0", "0"}, {}},
        {{"", "", ""}, {"Please select Back Office DB path", missing, "Please input old rate", "Please input new rate"}},
        {{db, "-5", "6.5"}, {"Old rate must be in number", "New rate must be in number"}},
        {{db, "6 5", "99999999999"}, {"Old rate must be in number"}},
        {{dir.bytes("nowhere"), "6", " "}, {missing, "Please input new rate"}},
        {{dir.bytes("folder-only"), "6", "7"}, {missing}},
    };
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_EQ(problems(c.entries, &ok), c.expected) << c.entries.dbPath << "|" << c.entries.oldRate << "|"
                                                        << c.entries.newRate;
        // The result must be true exactly when no message was sent.
        EXPECT_EQ(ok, c.expected.empty());
    }
}

TEST(Validation, IsStrANumberAcceptsOnlyDigits)
{
    // Empty text passes here; validateEntries() has its own message for an absent rate.
    EXPECT_TRUE(settings::IsStrANumber(""));
    EXPECT_TRUE(settings::IsStrANumber("0123456789"));
    for (const char* bad : {"+5", "-5", "6.5", "6 ", "1e3", "\xD9\xA3"}) EXPECT_FALSE(settings::IsStrANumber(bad)) << bad;
}

} // namespace
