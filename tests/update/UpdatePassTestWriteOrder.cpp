// Every writer takes rows in one order (update/WriteOrder.h): the tables in
// their fixed order, then the bytes of the menu code and of the code. So the
// pass hands its changes to the journal in that order too, whatever order the
// rows were stored in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UpdatePassTestFixture.h"
#include "update/WriteOrder.h"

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

TEST(WriteKeyTest, KeysAreComparedAsBytesTableFirst)
{
    using update::WriteKey;
    EXPECT_LT((WriteKey{1, "01", "1001"}), (WriteKey{1, "01", "999"}));       // bytes, not numbers
    EXPECT_LT((WriteKey{1, "01", "A"}), (WriteKey{1, "01", "a"}));
    EXPECT_LT((WriteKey{1, "01", "z"}), (WriteKey{1, "01", "\xE9"}));         // a high byte comes late
    EXPECT_LT((WriteKey{1, "01", "10"}), (WriteKey{1, "01", "100"}));         // a prefix first
    EXPECT_LT((WriteKey{1, "02", "1"}), (WriteKey{2, "01", "1"}));            // the table first
    EXPECT_LT((WriteKey{1, "01", "9"}), (WriteKey{1, "02", "1"}));            // then the menu code
    EXPECT_EQ(update::writeRank(update::priceTables[2]), 2u);
}

TEST_F(WriteOrderTest, ThePassWritesAndJournalsInTheWriteOrder)
{
    const ItemRow rows[] = {
        {"MAS_SCAN_PLU", "01", "S2", "10.60", "01", "5"}, {"MAS_PLU", "02", "1", "10.60", "00000001"},
        {"MAS_PLU", "01", "\xE9", "10.60", "00000001"},    {"MAS_PLU", "01", "999", "10.60", "00000001"},
        {"MAS_DEPARTMENT", "01", "5", "10.60", "00000001"}, {"MAS_PLU", "01", "1001", "10.60", "00000001"},
        {"MAS_SCAN_PLU", "01", "S1", "10.60", "01", "5"},   {"MAS_PLU", "01", "a", "10.60", "00000001"},
    };
    for (const ItemRow& row : rows) insert(row);
    session.connect(db.connectionParams());
    OrderRecorder recorder;
    ASSERT_EQ(update::runUpdatePass(session, qryTemp, settings, observer, recorder).outcome,
              update::PassOutcome::Completed);
    EXPECT_EQ(recorder.rows, (std::vector<std::string>{"MAS_DEPARTMENT 01 5", "MAS_PLU 01 1001", "MAS_PLU 01 999",
                                                       "MAS_PLU 01 a", "MAS_PLU 01 \xE9", "MAS_PLU 02 1",
                                                       "MAS_SCAN_PLU 01 S1", "MAS_SCAN_PLU 01 S2"}));
}

}  // namespace
