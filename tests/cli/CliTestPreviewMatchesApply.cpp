#include <gtest/gtest.h>

#include <regex>

#include "CliTestFixture.h"

namespace {

using cli_test::CliTest;
using test_support::TempDatabase;

enum class PriceColumn { Double, Numeric };

// Preview must show exactly what apply then stores, row for row and to the
// bit, for both kinds of price column the back offices use, and leave the
// database as it was.
class PreviewMatchesApply : public CliTest, public ::testing::WithParamInterface<PriceColumn> {
protected:
    void SetUp() override
    {
        if (GetParam() == PriceColumn::Numeric) cli_test::makeNumericPluPrices(db);
        db.executeScriptFile(TempDatabase::sourceDir() / "db" / "demo_data.sql");
    }

    TempDatabase db;
};

TEST_P(PreviewMatchesApply, PreviewShowsEveryPriceApplyStoresAndChangesNothing)
{
    const auto before = cli_test::storedRows(db.adminSession());
    db.disconnectAdmin();  // the program opens the file with the embedded engine

    const auto csv = home / "preview.csv";
    const auto preview = run(change({"preview", "--db", db.folder().string(), "--csv", csv.string()}));
    ASSERT_EQ(preview.exitStatus, 0) << preview.err;
    EXPECT_EQ(cli_test::storedRows(db.adminSession()), before) << "preview changed the database";
    db.disconnectAdmin();

    const auto apply = run(change({"apply", "--db", db.folder().string(), "--yes", "--journal-dir", journals.string()}));
    ASSERT_EQ(apply.exitStatus, 0) << apply.err;
    const auto applied = cli_test::changedPrices(before, cli_test::storedRows(db.adminSession()));
    ASSERT_GT(applied.size(), 50u);

    std::vector<std::string> header;
    EXPECT_EQ(cli_test::csvPriceRows(cli_test::readBytes(csv), &header), applied);
    EXPECT_EQ(header, (std::vector<std::string>{"table", "menu_code", "code", "price_before", "price_after"}));
    const auto journalFiles = cli_test::journalFiles(journals);
    ASSERT_EQ(journalFiles.size(), 1u);
    EXPECT_EQ(cli_test::journalPriceRows(journalFiles.front()), applied);

    // The report's count of changing PLUs is the count apply changed.
    const auto plus = std::count_if(applied.begin(), applied.end(), [](const auto& r) { return r[0] == "MAS_PLU"; });
    EXPECT_TRUE(std::regex_search(preview.out, std::regex("MAS_PLU +[0-9]+ +[0-9]+ +" + std::to_string(plus) + "\n")))
        << preview.out;

    // Now the change is in effect: preview says so and names the journal, as
    // apply would skip the store; its CSV holds no row.
    db.disconnectAdmin();
    const auto again =
        run(change({"preview", "--db", db.folder().string(), "--journal-dir", journals.string(), "--csv", csv.string()}));
    EXPECT_EQ(again.exitStatus, 4) << again.out << again.err;
    EXPECT_NE(again.out.find("skipped: already applied on"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find(journalFiles.front().filename().string()), std::string::npos) << again.out;
    EXPECT_TRUE(cli_test::csvPriceRows(cli_test::readBytes(csv)).empty());
}

INSTANTIATE_TEST_SUITE_P(PriceColumns, PreviewMatchesApply,
                         ::testing::Values(PriceColumn::Double, PriceColumn::Numeric),
                         [](const auto& info) { return info.param == PriceColumn::Double ? "DoublePrecision" : "Numeric15_2"; });

}  // namespace
