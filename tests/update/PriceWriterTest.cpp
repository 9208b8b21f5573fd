// The writer on its own, every way of writing: what it tells its caller row
// by row, in which order, and what its failures say.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "UpdatePassTestFixture.h"
#include "firebird/KeyedLookup.h"
#include "update/PriceWriter.h"
#include "update/UpdatePass.h"

namespace {

using update::PriceWrite;
using update::StoredPrice;
using update::WriteWay;

const update::PriceTable& plus() { return update::priceTables[1]; }

// The new price as a plan holds it: the exact value, in the column's type.
PriceWrite change(const std::string& code, double guard, double newPrice)
{
    return {"01", code, StoredPrice::ofDouble(guard), StoredPrice::ofDouble(newPrice)};
}

class PriceWriterTest : public pass_test::UpdatePassTest, public ::testing::WithParamInterface<WriteWay> {
protected:
    void SetUp() override { session.connect(db.connectionParams()); }

    // A writer that notes every outcome; a missed row is priced again from
    // 21.20 (as if a till had set that), any other missed row left alone.
    update::PriceWriter writer(int lockWaitSeconds = 1)
    {
        return update::PriceWriter(
            session, plus(), lockWaitSeconds,
            {[&](const PriceWrite& write, const StoredPrice& after) {
                 told.push_back("applied " + write.code + " " + after.text());
             },
             [&](const PriceWrite& write) -> std::optional<PriceWrite> {
                 told.push_back("missed " + write.code);
                 if (write.guard == StoredPrice::ofDouble(21.2)) return std::nullopt;
                 return change(write.code, 21.2, 21.4);
             },
             [&](const PriceWrite& write) { told.push_back("already " + write.code); }},
            GetParam());
    }

    std::vector<std::string> told;
};

// Between two rows the pass changes, one already holds the new price (another
// pass of this change wrote it) and one a price changed otherwise: the first
// is left and told apart, the second priced again and written before the
// row after it.
TEST_P(PriceWriterTest, GuardMissesAreToldApartAndRowsKeepTheirOrder)
{
    insert({"MAS_PLU", "01", "1001", "10.60", "00000001"});
    insert({"MAS_PLU", "01", "1002", "10.7", "00000001"});
    insert({"MAS_PLU", "01", "1003", "21.20", "00000001"});
    insert({"MAS_PLU", "01", "1004", "10.60", "00000001"});
    session.startTransaction(update::passTransaction());
    auto w = writer();
    for (const char* code : {"1001", "1002", "1003", "1004"}) w.add(change(code, 10.6, 10.7));
    w.flush();
    session.commit();
    EXPECT_EQ(storedPrice("MAS_PLU", "01", "1003"), 21.4);
    EXPECT_EQ(told, (std::vector<std::string>{"applied 1001 10.7", "already 1002", "missed 1003",
                                              "applied 1003 21.4", "applied 1004 10.7"}));
}

// The writer hears what the engine stored, also where that is not the new
// price it was given (here a trigger adds a cent), and goes on with the rows
// after it: a journal keeps the truth. Counted runs trust the engine to store
// what they give it, so a table with an active trigger is never written in
// them.
TEST_P(PriceWriterTest, WhatTheEngineStoredIsWhatTheCallerHears)
{
    EXPECT_EQ(update::cheapestWayFor(session, plus()), WriteWay::Counted);
    db.execute("CREATE TRIGGER PLU_ROUNDS_UP FOR MAS_PLU BEFORE UPDATE AS "
               "BEGIN IF (NEW.M_CODE = '1002') THEN NEW.M_Price = NEW.M_Price + 0.01; END");
    EXPECT_EQ(update::cheapestWayFor(session, plus()), WriteWay::PerRow);
    if (GetParam() == WriteWay::Counted) GTEST_SKIP() << "never chosen for a table with a trigger";
    insert({"MAS_PLU", "01", "1001", "10.60", "00000001"});
    insert({"MAS_PLU", "01", "1002", "10.60", "00000001"});
    insert({"MAS_PLU", "01", "1003", "10.60", "00000001"});
    auto w = writer();
    for (const char* code : {"1001", "1002", "1003"}) w.add(change(code, 10.6, 10.7));
    w.flush();
    EXPECT_EQ(told, (std::vector<std::string>{"applied 1001 10.7", "applied 1002 10.709999999999999",
                                              "applied 1003 10.7"}));
    EXPECT_EQ(storedPrice("MAS_PLU", "01", "1002"), 10.7 + 0.01);
    EXPECT_EQ(storedPrice("MAS_PLU", "01", "1003"), 10.7);
}

// What the operator reads when a row cannot be written: the row, what
// happened, what to do, then the engine's own words.
TEST_P(PriceWriterTest, AFailedRowIsNamedWithWhatToDo)
{
    insert({"MAS_PLU", "01", "1001", "10.60", "00000001"});
    insert({"MAS_PLU", "01", "1002", "5.00", "00000001"});
    firebird::DatabaseSession till;
    till.connect(db.connectionParams());

    struct Case {
        const char* name;
        double newPrice;
        bool held;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {"held past the wait", 5.029, true,
         {"MAS_PLU, menu code 01, code 1002: another connection (a till or another program) holds this item and "
          "did not let it go within 1 seconds. Running the update again when the item is free will work.\n",
          "update conflicts with concurrent update"}},
        {"refused by the database", 9.99, false,
         {"MAS_PLU, menu code 01, code 1002: the database refused the new price 9.99.\n",
          "The price of 1002 is locked"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "refused by the database") {
            // Only from here on, so that a held row fails in counted runs too.
            db.execute("CREATE EXCEPTION PRICE_LOCKED 'The price of 1002 is locked'");
            db.execute("CREATE TRIGGER PLU_LOCK FOR MAS_PLU BEFORE UPDATE AS "
                       "BEGIN IF (NEW.M_CODE = '1002' AND NEW.M_Price = 9.99) THEN EXCEPTION PRICE_LOCKED; END");
            db.execute("GRANT USAGE ON EXCEPTION PRICE_LOCKED TO TRIGGER PLU_LOCK");
        }
        if (c.held) {
            till.startTransaction({false, 1});
            firebird::Query(till).runStatement("UPDATE MAS_PLU SET M_NAME = 'ON SALE' WHERE M_CODE = '1002'");
        }
        session.startTransaction(update::passTransaction());
        try {
            auto w = writer();
            w.add(change("1001", 10.6, 10.7));
            w.add(change("1002", 5, c.newPrice));
            w.flush();
            ADD_FAILURE() << "written";
        } catch (const update::UpdateStatementError& e) {
            for (const std::string& part : c.says) EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
        }
        session.rollback();
        if (c.held) till.rollback();
    }
}

// A till set a price within a cent of this pass's new one: that is no sign
// of another pass of this change, only the very new price is. The row is
// priced again from what it holds now, never kept as "already changed".
TEST_P(PriceWriterTest, APriceNearTheNewOneIsPricedAgainNotTakenAsAlreadyChanged)
{
    const char* near[] = {"10.701", "10.699", "10.704", "10.7001"};
    const char* codes[] = {"1001", "1002", "1003", "1004"};
    struct Form {
        const char* name;
        bool trigger;
    };
    for (const Form form : {Form{"counted runs where they apply", false}, Form{"with a trigger", true}}) {
        SCOPED_TRACE(form.name);
        db.execute("DELETE FROM MAS_PLU");
        if (form.trigger)
            db.execute("CREATE TRIGGER PLU_TOUCH FOR MAS_PLU BEFORE UPDATE AS BEGIN NEW.M_NAME = NEW.M_NAME; END");
        insert({"MAS_PLU", "01", "1000", "10.60", "00000001"});
        for (std::size_t i = 0; i < std::size(near); ++i)
            insert({"MAS_PLU", "01", codes[i], near[i], "00000001"});
        told.clear();
        session.startTransaction(update::passTransaction());
        update::PriceWriter w(
            session, plus(), 1,
            {[&](const PriceWrite& write, const StoredPrice& after) {
                 told.push_back("applied " + write.code + " " + after.text());
             },
             [&](const PriceWrite& write) -> std::optional<PriceWrite> {
                 told.push_back("missed " + write.code);
                 const double now = storedPrice("MAS_PLU", "01", write.code);
                 if (StoredPrice::ofDouble(now) == write.guard) return std::nullopt;
                 return change(write.code, now, 10.71);  // as the pass prices the newest value
             },
             [&](const PriceWrite& write) { told.push_back("already " + write.code); }},
            GetParam());
        w.add(change("1000", 10.6, 10.7));
        for (const char* code : codes) w.add(change(code, 10.6, 10.7));
        w.flush();
        session.commit();
        std::vector<std::string> expected = {"applied 1000 10.7"};
        for (std::size_t i = 0; i < std::size(near); ++i) {
            const std::string code = codes[i];
            expected.push_back("missed " + code);
            expected.push_back("applied " + code + " 10.71");
            EXPECT_EQ(storedPrice("MAS_PLU", "01", code), 10.71) << near[i];
        }
        EXPECT_EQ(told, expected);
        if (form.trigger) db.execute("DROP TRIGGER PLU_TOUCH");
    }
}

// The writer binds a new price as it is, so one not of the column's own type
// (the guard's) would be converted by the engine, and one that is null would
// store nothing: the caller's fault, refused before anything is written.
TEST_P(PriceWriterTest, ANewPriceNotOfTheColumnsTypeIsRefused)
{
    insert({"MAS_PLU", "01", "1001", "10.60", "00000001"});
    const StoredPrice notOfTheColumn[] = {StoredPrice{}, StoredPrice::ofScaled(1070, -2), StoredPrice::ofFloat(10.7f)};
    session.startTransaction(update::passTransaction());
    for (const StoredPrice& price : notOfTheColumn) {
        SCOPED_TRACE(price.text());
        auto w = writer();
        EXPECT_THROW(w.add({"01", "1001", StoredPrice::ofDouble(10.6), price}), std::logic_error);
        w.flush();
    }
    session.commit();
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(storedPrice("MAS_PLU", "01", "1001"), 10.6);
}

// Another program changed most of the rows after they were read: each kind
// of outcome reaches its handler once per row, in the order the rows were
// added, also where a second look found it ahead of rows not yet written.
TEST_P(PriceWriterTest, AMassChangeIsToldRowByRowInTheOrderGiven)
{
    constexpr int kRows = 2600;  // more than a queue of typed blocks or a first packed block
    constexpr int kUntouched = 100;
    db.bulkInsert("INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', ?, 10.60, '00000001')",
                  kRows, [](firebird::PreparedStatement& insert, std::size_t i) {
                      insert.setString(0, std::to_string(100000 + i));
                  });
    // Past the first rows, by the code's last digit: 0 this change already
    // (10.7), 1 another price (21.20, priced again), 2 one the writer's caller
    // leaves alone (30), 3 gone, 4 as it was read.
    const std::string changed = "CAST(M_CODE AS INTEGER) >= " + std::to_string(100000 + kUntouched) +
                                " AND MOD(CAST(M_CODE AS INTEGER), 5) = ";
    db.execute("UPDATE MAS_PLU SET M_Price = 10.7 WHERE " + changed + "0");
    db.execute("UPDATE MAS_PLU SET M_Price = 21.20 WHERE " + changed + "1");
    db.execute("UPDATE MAS_PLU SET M_Price = 30 WHERE " + changed + "2");
    db.execute("DELETE FROM MAS_PLU WHERE " + changed + "3");

    firebird::KeyedLookup now(session, {"MAS_PLU",
                                        {"M_MENUCODE", "M_CODE"},
                                        {"TYPE OF COLUMN MAS_PLU.M_MENUCODE", "TYPE OF COLUMN MAS_PLU.M_CODE"},
                                        {{"M_Price", "TYPE OF COLUMN MAS_PLU.M_Price"}}});
    const auto judged = [&](const PriceWrite& write, std::optional<double> price) {
        update::SecondLook look;
        if (price == 10.6) return look;
        if (price == 10.7) look.verdict = update::SecondLook::Verdict::AlreadyChanged;
        else if (price == 21.2) look = {update::SecondLook::Verdict::Again, change(write.code, 21.2, 21.4)};
        else look.verdict = update::SecondLook::Verdict::LeftAlone;
        return look;
    };
    std::vector<std::string> looked;  // codes a second look was asked for
    session.startTransaction(update::passTransaction());
    update::PriceWriter w(
        session, plus(), 1,
        {[&](const PriceWrite& write, const StoredPrice& after) { told.push_back(write.code + " " + after.text()); },
         [&](const PriceWrite& write) -> std::optional<PriceWrite> {
             std::optional<double> price;
             now.lookUp({{write.menuCode, write.code}}, [&](std::size_t, const firebird::FieldValue* v) {
                 if (v) price = firebird::fieldDouble(v[0]);
             });
             const update::SecondLook look = judged(write, price);
             if (look.verdict == update::SecondLook::Verdict::Again) return look.again;
             told.push_back(write.code + " left");
             return std::nullopt;
         },
         [&](const PriceWrite& write) { told.push_back(write.code + " already"); },
         [&](const std::vector<PriceWrite>& ahead) {
             std::vector<firebird::KeyedLookup::Key> keys;
             for (const PriceWrite& write : ahead) {
                 keys.emplace_back(write.menuCode, write.code);
                 looked.push_back(write.code);
             }
             std::vector<update::SecondLook> looks(ahead.size());
             now.lookUp(keys, [&](std::size_t k, const firebird::FieldValue* v) {
                 looks[k] = judged(ahead[k], v ? std::optional(firebird::fieldDouble(v[0])) : std::nullopt);
             });
             return looks;
         },
         [&](const PriceWrite& write) { told.push_back(write.code + " left"); }},
        GetParam());
    for (int i = 0; i < kRows; ++i) w.add(change(std::to_string(100000 + i), 10.6, 10.7));
    w.flush();
    session.commit();

    std::vector<std::string> expected;
    for (int i = 0; i < kRows; ++i) {
        const std::string code = std::to_string(100000 + i);
        const char* outcomes[] = {" already", " 21.4", " left", " left", " 10.7"};
        expected.push_back(code + (i < kUntouched ? " 10.7" : outcomes[i % 5]));
    }
    ASSERT_EQ(told, expected);
    // Blocks look ahead in few calls; a row is looked at once.
    if (GetParam() == WriteWay::Typed || GetParam() == WriteWay::Packed) {
        EXPECT_FALSE(looked.empty());
        EXPECT_EQ(std::set<std::string>(looked.begin(), looked.end()).size(), looked.size());
    }
    EXPECT_EQ(storedPrice("MAS_PLU", "01", std::to_string(100000 + kUntouched + 1)), 21.4);
    EXPECT_EQ(storedPrice("MAS_PLU", "01", std::to_string(100000 + kUntouched + 2)), 30);
}

INSTANTIATE_TEST_SUITE_P(Ways, PriceWriterTest,
                         ::testing::Values(WriteWay::PerRow, WriteWay::Counted, WriteWay::Typed, WriteWay::Packed),
                         pass_test::wayName);

}  // namespace
