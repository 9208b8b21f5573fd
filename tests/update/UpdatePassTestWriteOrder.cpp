// Every writer takes rows in one order (update/PriceTables.h): the tables in
// their fixed order, then each table's rows where they lie in it. The pass
// hands its changes to the journal in that order too, and a revert follows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UpdatePassTestFixture.h"

namespace {

using pass_test::ItemRow;

class WriteOrderTest : public pass_test::UpdatePassTest {};

class OrderRecorder : public update::PassRecorder {
public:
    void priceChanged(const update::PriceChange& change) override
    {
        rows.push_back(std::string(change.table->name) + " " + change.menuCode + " " + change.code);
    }
    std::vector<std::string> rows;
};

// Rows stored out of the order of their codes and of their prices, one of them
// updated before the pass (an update leaves a row where it lies): the pass
// writes, and journals, each table's rows where they lie.
TEST_F(WriteOrderTest, ThePassWritesAndJournalsInTheWriteOrder)
{
    const ItemRow rows[] = {
        {"MAS_SCAN_PLU", "01", "S2", "10.60", "01", "5"}, {"MAS_PLU", "02", "1", "10.60", "00000001"},
        {"MAS_PLU", "01", "\xE9", "5.30", "00000001"},     {"MAS_PLU", "01", "999", "10.60", "00000001"},
        {"MAS_DEPARTMENT", "01", "5", "10.60", "00000001"}, {"MAS_PLU", "01", "1001", "2.12", "00000001"},
        {"MAS_SCAN_PLU", "01", "S1", "10.60", "01", "5"},   {"MAS_PLU", "01", "a", "10.60", "00000001"},
    };
    for (const ItemRow& row : rows) insert(row);
    db.execute("UPDATE MAS_PLU SET M_Price = 1.06 WHERE M_CODE = '999'");
    session.connect(db.connectionParams());
    OrderRecorder recorder;
    ASSERT_EQ(update::runUpdatePass(session, settings, observer, recorder).outcome,
              update::PassOutcome::Completed);
    EXPECT_EQ(recorder.rows, (std::vector<std::string>{"MAS_DEPARTMENT 01 5", "MAS_PLU 02 1", "MAS_PLU 01 \xE9",
                                                       "MAS_PLU 01 999", "MAS_PLU 01 1001", "MAS_PLU 01 a",
                                                       "MAS_SCAN_PLU 01 S2", "MAS_SCAN_PLU 01 S1"}));
}

}  // namespace
