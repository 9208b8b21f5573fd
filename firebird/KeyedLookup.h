#pragma once
// One column of many rows of a table, each found by a two-column key, in few
// statements: an EXECUTE BLOCK of up to kKeysToServer keys through a server
// (kKeysInProcess in process), one singleton SELECT each, unused places padded
// with nulls that match no row; so a server far away is asked a few times
// rather than once per row. The block is only as large as the first call needs
// (to the next power of two, at least kKeysLeast): the engine compiles every
// place, used or not. Where the engine takes no such block, each key is looked
// up on its own statement, where any real failure shows with its own message.
//
// A server is asked otherwise: the keys packed into long
// text parameters, thousands to an execution, and the values of kKeysPerRow
// keys handed back in each row of the block's result, which the client
// fetches several to a round trip (75,000 keys through a server on this
// machine: 0.43 s, against 0.74 s in typed blocks; over a 5 ms link 0.45 s
// against 3.0 s). A key too long to pack sends its whole call the way above.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "firebird/DatabaseSession.h"
#include "firebird/FieldValue.h"
#include "firebird/PreparedStatement.h"

namespace firebird {

class KeyedLookup {
public:
    // SELECT FIRST 1 <values> FROM <table> WHERE <key 0> = ? AND <key 1> = ?,
    // each key place declared as its type ("TYPE OF COLUMN T.C", "VARCHAR(11)").
    struct Value {
        std::string column;
        std::string type;
    };
    struct Shape {
        std::string table;
        std::string keyColumns[2];
        std::string keyTypes[2];
        std::vector<Value> values;
    };
    using Key = std::pair<std::string, std::string>;

    static constexpr std::size_t kKeysInProcess = 64;
    // Each key is one table reference; the engine takes 255 in a statement.
    static constexpr std::size_t kKeysToServer = 200;
    static constexpr std::size_t kKeysLeast = 8;
    // Packed keys: parts of this many bytes, as few as the first call needs.
    static constexpr std::size_t kPackedPartBytes = 32765;
    static constexpr std::size_t kPackedPartsMax = 16;
    // Keys answered in one row of the packed block's result, each one table
    // reference: as many as the first call needs, to the next power of two.
    static constexpr std::size_t kKeysPerRowMost = 128;

    enum class Form {
        Typed,   // a block of typed key places, a SELECT each
        Packed,  // keys packed into text, found rows as the block's result
    };
    // `keysMost`: the largest typed block, unset for the one the connection
    // takes; `form` unset: packed through a server, typed in process.
    KeyedLookup(DatabaseSession& session, Shape shape, std::optional<std::size_t> keysMost = std::nullopt,
                std::optional<Form> form = std::nullopt);

    // For each key in order: found(i, values), values null when no row has
    // the key, else the shape's values in order (each may itself be null,
    // see FieldValue::null). They are valid only during the call.
    using Found = std::function<void(std::size_t, const FieldValue*)>;
    void lookUp(const std::vector<Key>& keys, const Found& found);

    // Statements executed so far: blocks and single look-ups.
    std::size_t executions() const { return executions_; }

private:
    std::string blockStatement(std::size_t keys) const;
    std::string packedStatement(std::size_t parts) const;
    // Keys answered from the first, packed: none when one will not pack,
    // fewer when the engine refused the block.
    std::size_t lookUpPacked(const std::vector<Key>& keys, const Found& found);
    void lookUpTyped(const std::vector<Key>& keys, std::size_t done, const Found& found);
    void lookUpOne(const Key& key, std::size_t index, const Found& found);
    std::string valueList() const;

    DatabaseSession& session_;
    Shape shape_;
    std::size_t keysMost_;
    std::size_t blockKeys_ = 0;  // chosen on the first call
    bool blockUsable_ = true;
    Form form_;
    std::size_t packedParts_ = 0;  // chosen on the first packed call
    std::size_t keysPerRow_ = 0;
    std::optional<PreparedStatement> block_, packed_;
    std::optional<PreparedStatement> single_;
    std::vector<FieldValue> values_;
    std::size_t executions_ = 0;
};

}  // namespace firebird
