// Many keys looked up in blocks give what one look-up per key gives: found or
// not, a null value as null, in the order asked, whatever the block's size,
// and also where the engine refuses the block.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "firebird/DatabaseSession.h"
#include "firebird/KeyedLookup.h"
#include "support/TempDatabase.h"

namespace {

using firebird::KeyedLookup;

class KeyedLookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Departments 1..150 of menu 01, every third without flags.
        db.bulkInsert("INSERT INTO MAS_DEPARTMENT (M_MENUCODE, M_CODE, M_Price, M_PROGRAM) VALUES ('01', ?, 1, ?)",
                      150, [](firebird::PreparedStatement& insert, std::size_t i) {
                          insert.setString(0, std::to_string(i + 1));
                          if (i % 3 == 0) insert.setNull(1);
                          else insert.setString(1, "P" + std::to_string(i + 1));
                      });
        session.connect(db.connectionParams());
        session.startTransaction();
    }

    // What each key finds: the program, "<null>" for a null one, nothing for no row.
    std::vector<std::optional<std::string>> lookUp(KeyedLookup& lookup, const std::vector<KeyedLookup::Key>& keys)
    {
        std::vector<std::optional<std::string>> found(keys.size());
        std::vector<int> calls(keys.size());
        lookup.lookUp(keys, [&](std::size_t i, const firebird::FieldValue* value) {
            ++calls.at(i);
            // The program, and the price beside it (1 for every department).
            if (value) found[i] = (value[0].null ? "<null>" : firebird::fieldText(value[0])) + "/" + firebird::fieldText(value[1]);
        });
        for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(calls[i], 1) << "key " << i;
        return found;
    }

    static std::optional<std::string> expected(const KeyedLookup::Key& key)
    {
        if (key.first != "01") return std::nullopt;
        const int code = std::atoi(key.second.c_str());
        if (code < 1 || code > 150 || std::to_string(code) != key.second) return std::nullopt;
        if ((code - 1) % 3 == 0) return "<null>/1";
        return "P" + key.second + "/1";
    }

    // With `valueType` one the engine cannot declare, it refuses the block.
    static KeyedLookup::Shape shape(const std::string& valueType = "TYPE OF COLUMN MAS_DEPARTMENT.M_PROGRAM")
    {
        return {"MAS_DEPARTMENT",
                {"M_MENUCODE", "M_CODE"},
                {"TYPE OF COLUMN MAS_DEPARTMENT.M_MENUCODE", "VARCHAR(11)"},
                {{"M_PROGRAM", valueType}, {"M_Price", "TYPE OF COLUMN MAS_DEPARTMENT.M_Price"}}};
    }

    test_support::TempDatabase db;
    firebird::DatabaseSession session;
};

TEST_F(KeyedLookupTest, EveryBlockSizeAndTheRefusedBlockFindWhatEachKeyFinds)
{
    // Found, null, missing, another menu, a repeated key, a code written
    // otherwise, over several blocks.
    std::vector<KeyedLookup::Key> keys;
    for (int code = 0; code <= 160; ++code) keys.emplace_back("01", std::to_string(code));
    keys.emplace_back("02", "5");
    keys.emplace_back("01", "5");
    keys.emplace_back("01", "005");

    struct Case {
        const char* what;
        std::optional<std::size_t> keysMost;
        KeyedLookup::Shape shape;
        KeyedLookup::Form form;
        std::size_t executionsMost;  // what the form costs
    };
    const KeyedLookup::Shape refused = shape("TYPE OF COLUMN NO_SUCH.M_PROGRAM");
    const std::size_t everyKey = keys.size();
    for (const Case& c : {Case{"the connection's size", std::nullopt, shape(), KeyedLookup::Form::Typed, everyKey / 4},
                          Case{"blocks of 8", 8, shape(), KeyedLookup::Form::Typed, everyKey / 4},
                          Case{"a block the engine refuses", std::nullopt, refused, KeyedLookup::Form::Typed, everyKey},
                          // All keys in one execution.
                          Case{"packed", std::nullopt, shape(), KeyedLookup::Form::Packed, 1},
                          // The packed block, then the typed one, refused: key by key.
                          Case{"packed, refused", std::nullopt, refused, KeyedLookup::Form::Packed, everyKey}}) {
        SCOPED_TRACE(c.what);
        KeyedLookup lookup(session, c.shape, c.keysMost, c.form);
        const auto found = lookUp(lookup, keys);
        for (std::size_t i = 0; i < keys.size(); ++i)
            EXPECT_EQ(found[i], expected(keys[i])) << keys[i].first << "/" << keys[i].second;
        EXPECT_LE(lookup.executions(), c.executionsMost);
        // Asked again, the statement chosen the first time answers the same.
        EXPECT_EQ(lookUp(lookup, {keys[5], keys[161]}),
                  (std::vector<std::optional<std::string>>{expected(keys[5]), expected(keys[161])}));
    }
}

TEST_F(KeyedLookupTest, NoKeysAskNothing)
{
    for (const auto form : {KeyedLookup::Form::Typed, KeyedLookup::Form::Packed}) {
        KeyedLookup lookup(session, shape(), std::nullopt, form);
        EXPECT_TRUE(lookUp(lookup, {}).empty());
        EXPECT_EQ(lookup.executions(), 0u);
    }
}

// Packed, more keys than one execution holds: each key still finds what it
// finds alone, in order, at a few executions for 100,000 keys.
TEST_F(KeyedLookupTest, PackedKeysBeyondOneExecution)
{
    std::vector<KeyedLookup::Key> keys;
    for (int i = 0; i < 100000; ++i) keys.emplace_back("01", std::to_string(i % 170));
    KeyedLookup lookup(session, shape(), std::nullopt, KeyedLookup::Form::Packed);
    const auto found = lookUp(lookup, keys);
    for (std::size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(found[i], expected(keys[i])) << i;
    EXPECT_GT(lookup.executions(), 1u);
    EXPECT_LE(lookup.executions(), 4u);
}

}  // namespace
