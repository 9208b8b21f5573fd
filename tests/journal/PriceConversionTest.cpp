// The revert's check predicts what the engine stores for the text the pass
// sends; these prove the prediction (certain or forecast) equal to the
// engine's own conversion on a wide set of prices, and to what a real pass
// stored, in both column types.
#include "JournalTestFixture.h"

#include <random>

#include "journal/JournalCheck.h"
#include "update/RowPricing.h"
#include "update/StoredValues.h"

namespace {

using journal_test::PriceColumn;

class PriceConversionTest : public journal_test::JournalTest, public ::testing::WithParamInterface<PriceColumn> {
protected:
    void SetUp() override
    {
        fill(GetParam());
        session.connect(db.connectionParams());
    }
};

// Prices as tills and managers enter them: cents, and for a floating column
// also values with many digits (a price computed by an earlier pass).
std::vector<double> widePrices(PriceColumn column)
{
    std::vector<double> prices;
    for (int cents = 1; cents <= 20000; cents += 3) prices.push_back(cents / 100.0);
    std::mt19937_64 random(20261214);
    for (int i = 0; i < 4000; ++i) {
        const double cents = static_cast<double>(random() % 10000000) + 1;
        prices.push_back(column == PriceColumn::Numeric ? cents / 100.0 : cents / 100.0 * 1.07);
    }
    return prices;
}

TEST_P(PriceConversionTest, ThePredictionIsWhatTheEngineStores)
{
    const update::PriceColumn column = GetParam() == PriceColumn::Double ? update::PriceColumn::doublePrecision()
                                                                         : update::PriceColumn::numeric(-2);
    update::StoredValues engine(session, update::priceTables[1], column);
    int compared = 0;
    for (const auto& [oldRate, newRate] : {std::pair{6, 7}, std::pair{19, 21}, std::pair{0, 25}}) {
        const update::RowPricing pricing(session, {oldRate, newRate, "1"}, update::PassSettings{}.roundValue);
        std::vector<std::string> texts;
        for (const double price : widePrices(GetParam())) {
            const update::StoredPrice before = GetParam() == PriceColumn::Double
                                                   ? update::StoredPrice::ofDouble(price)
                                                   : update::StoredPrice::ofScaled(std::llround(price * 100), -2);
            texts.push_back(pricing.newPriceText(before));
            engine.want(texts.back());
        }
        engine.fetch();
        for (const std::string& sent : texts) {
            const update::Prediction predicted = update::predict(sent, column);
            ASSERT_NE(predicted.level, update::Prediction::Level::None) << sent;
            ASSERT_EQ(predicted.value.text(), engine.of(sent).text()) << "sent " << sent;
            ++compared;
        }
    }
    EXPECT_GT(compared, 30000);
}

// A real pass over many prices: its journal checks out without asking the
// engine once, so every stored price was predicted.
TEST_P(PriceConversionTest, ARealPassIsCheckedWithoutAskingTheEngine)
{
    const std::vector<double> prices = widePrices(GetParam());
    db.bulkInsert("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('02', ?, ?, '00000001')",
                  prices.size(), [&](firebird::PreparedStatement& insert, std::size_t i) {
                      insert.setString(0, std::to_string(i));
                      insert.setDouble(1, prices[i]);
                  });
    session.disconnect();
    const std::filesystem::path pass = journaledPass();
    const journal::JournalInfo info = journal::readJournalInfo(pass);
    ASSERT_GT(info.listedTotal(), 6000);
    const journal::JournalCheck check = journal::checkJournalRows(info, session);
    EXPECT_EQ(check.rows, info.listedTotal());
    EXPECT_EQ(check.askedEngine, 0);
}

INSTANTIATE_TEST_SUITE_P(PriceColumns, PriceConversionTest, ::testing::Values(PriceColumn::Double, PriceColumn::Numeric),
                         [](const auto& info) { return std::string(info.param == PriceColumn::Double ? "Double" : "Numeric"); });

}  // namespace
