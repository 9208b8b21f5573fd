// A revert through a server after another program changed thousands of the
// journal's rows since its pass: each row meets the rule a single changed row
// meets (put back already, or left alone), the rest are put back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "JournalTestFixture.h"
#include "journal/Revert.h"
#include "support/FirebirdServer.h"

namespace {

class RevertMassChangeTest : public journal_test::JournalTest {};

// More rows than a typed block or a look-up statement takes.
constexpr int kRows = 2600;

TEST_F(RevertMassChangeTest, EveryChangedRowMeetsItsRuleAndTheRestArePutBack)
{
    db.bulkInsert("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', ?, 10.60, '00000001')",
                  kRows, [](firebird::PreparedStatement& insert, std::size_t i) {
                      insert.setString(0, std::to_string(100000 + i));
                  });
    db.serveThrough(test_support::FirebirdServer::shared());
    const std::filesystem::path pass = journaledPass();
    ASSERT_EQ(storedPrice("MAS_PLU", "01", "100003"), 10.7);

    // Since the pass: i % 4 == 0 put back already, 1 priced otherwise, 2 gone,
    // 3 as the pass left it.
    firebird::Query change(db.adminSession());
    change.runStatement("UPDATE MAS_PLU SET M_Price = 10.60 WHERE MOD(CAST(M_CODE AS INTEGER), 4) = 0");
    change.runStatement("UPDATE MAS_PLU SET M_Price = 12.00 WHERE MOD(CAST(M_CODE AS INTEGER), 4) = 1");
    change.runStatement("DELETE FROM MAS_PLU WHERE MOD(CAST(M_CODE AS INTEGER), 4) = 2");

    const journal::JournalInfo revertable = journal::checkRevertable(pass, session);
    ASSERT_TRUE(session.throughServer());
    const journal::RevertResult result = journal::revertJournal(revertable, session);

    EXPECT_EQ(result.restored, kRows / 4);
    EXPECT_EQ(result.alreadyReverted, kRows / 4);
    EXPECT_EQ(result.leftAloneCount, kRows / 2);
    ASSERT_EQ(result.leftAlone.size(), std::min<std::size_t>(kRows / 2, journal::kListedLeftAlone));
    for (const journal::LeftAlone& row : result.leftAlone) {
        const int code = std::stoi(row.row.code);
        EXPECT_TRUE(code % 4 == 1 || code % 4 == 2) << code;
        EXPECT_EQ(row.now, code % 4 == 1 ? "12" : "") << code;
    }
    for (int i = 0; i < kRows; ++i) {
        const int code = 100000 + i;
        if (code % 4 == 2) continue;
        EXPECT_EQ(storedPrice("MAS_PLU", "01", std::to_string(code)), code % 4 == 1 ? 12.0 : 10.6) << code;
    }
}

}  // namespace
