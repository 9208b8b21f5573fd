/*
 * Runs the price pass over a few rows whose new prices are worked out by hand, then compares the
 * stored prices and, in the first test, the complete list of observer events. SetUp inserts the
 * same rows before each test, and the tests share the two expected MAS_PLU prices, whether the
 * pass runs twice or under a comma locale. The locale tests change state of the whole process, so
 * a guard on the stack puts it back however the test ends.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>
#include <vector>

#include "UpdatePassTestFixture.h"

namespace {

using pass_test::ItemRow;
using update::PassOutcome;

class UpdatePassWorkedExampleTest : public pass_test::UpdatePassTest {
protected:
    void SetUp() override
    {
        // S2 holds tax code 00 and is still repriced, because its code then comes from department
        // 5. It names that department as 005, so the two spellings must match.
        const ItemRow rows[] = {
            // Only a price of 0: the walk finds no row, but scanned PLUs
            // still take their tax code from it.
            {"MAS_DEPARTMENT", "01", "5", "0", "0000000100002"},
            {"MAS_PLU", "01", "1001", "10.60", "00000001"},
            {"MAS_PLU", "01", "1002", "5.00", "00000001"},
            {"MAS_SCAN_PLU", "01", "S1", "5.00", "01", "5"},
            {"MAS_SCAN_PLU", "01", "S2", "10.60", "00", "005"},
            {"MAS_SCAN_PLU", "01", "S3", "10.60", "02", "5"},
        };
        for (const ItemRow& row : rows)
            insert(row);
    }

    // Compared exactly, without a tolerance: 10.7 is 10.00 x 1.07 and 5.029 is 4.70 x 1.07.
    void expectWorkedExamplePrices()
    {
        EXPECT_EQ(storedPrice("MAS_PLU", "01", "1001"), 10.7);
        EXPECT_EQ(storedPrice("MAS_PLU", "01", "1002"), 5.029);
    }
};

TEST_F(UpdatePassWorkedExampleTest, RewritesMatchingPricesAndReportsEachTableAndRow)
{
    ASSERT_EQ(run(), PassOutcome::Completed);

    expectWorkedExamplePrices();
    EXPECT_EQ(storedPrice("MAS_SCAN_PLU", "01", "S1"), 5.029);
    EXPECT_EQ(storedPrice("MAS_SCAN_PLU", "01", "S2"), 10.7);
    EXPECT_EQ(storedPrice("MAS_SCAN_PLU", "01", "S3"), 10.6);
    EXPECT_EQ(storedPrice("MAS_DEPARTMENT", "01", "5"), 0.0);

    // One "done" follows for each row counted. MAS_SCAN_PLU has three while reading but two while
    // writing, since S3 with tax code 02 is read and left at 10.6.
    const std::vector<std::string> expected = {
        "reading",
        "table MAS_DEPARTMENT",
        "table MAS_PLU", "rows 2", "done", "done",
        "table MAS_SCAN_PLU", "rows 3", "done", "done", "done",
        "writing",
        "table MAS_DEPARTMENT",
        "table MAS_PLU", "rows 2", "done", "done",
        "table MAS_SCAN_PLU", "rows 2", "done", "done",
    };
    EXPECT_EQ(observer.events, expected);
    EXPECT_TRUE(session.connected());
    EXPECT_FALSE(session.inTransaction());
}

// Running again applies the rate change again to rows already changed.
TEST_F(UpdatePassWorkedExampleTest, SecondPassStartsFromTheNewPrices)
{
    ASSERT_EQ(run(), PassOutcome::Completed);
    settings = {{7, 7, "1"}};
    ASSERT_EQ(run(), PassOutcome::Completed);
    // 10.7 / 1.07 = 10.00 -> 10.7 again; 5.029 / 1.07 = 4.70 -> 5.029 again.
    expectWorkedExamplePrices();
}

// Digits and a comma: what a regional setting with a comma separator says.
struct CommaDecimalPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

// Restores both the C and the C++ global locale.
class LocaleGuard {
public:
    // The text setlocale returns may be overwritten by a later call, so it is copied. A
    // default-constructed std::locale is a copy of the current global one.
    LocaleGuard() : cLocale_(std::setlocale(LC_ALL, nullptr)), cppLocale_() {}
    ~LocaleGuard()
    {
        std::setlocale(LC_ALL, cLocale_.c_str());
        std::locale::global(cppLocale_);
    }

private:
    std::string cLocale_;
    std::locale cppLocale_;
};

TEST_F(UpdatePassWorkedExampleTest, CommaLocaleOfTheCppLibraryStillWritesAPeriod)
{
    LocaleGuard guard;
    // The locale owns the facet and deletes it. A locale built from a facet has no name, whereas a
    // named one would be handed to setlocale as well.
    std::locale::global(std::locale(std::locale::classic(), new CommaDecimalPoint));
    ASSERT_EQ(run(), PassOutcome::Completed);
    expectWorkedExamplePrices();
}

TEST_F(UpdatePassWorkedExampleTest, CommaLocaleOfTheCLibraryStillWritesAPeriod)
{
    LocaleGuard guard;
    bool found = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8",
                             "ru_RU.UTF-8", "es_ES.UTF-8", "it_IT.UTF-8", "pt_BR.UTF-8"}) {
        // For a locale that is not installed, setlocale returns null and changes nothing, so the
        // separator is read only after a successful switch.
        if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',') {
            found = true;
            break;
        }
    }
    if (!found)
        GTEST_SKIP() << "no locale with a comma decimal separator is installed";
    ASSERT_EQ(run(), PassOutcome::Completed);
    expectWorkedExamplePrices();
}

}  // namespace
