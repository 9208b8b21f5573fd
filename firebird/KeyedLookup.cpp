#include "firebird/KeyedLookup.h"

#include <algorithm>
#include <bit>

namespace firebird {

KeyedLookup::KeyedLookup(DatabaseSession& session, Shape shape, std::optional<std::size_t> keysMost)
    : session_(session), shape_(std::move(shape)),
      keysMost_(keysMost.value_or(session.throughServer() ? kKeysToServer : kKeysInProcess))
{
}

// Place by place as the single look-up; "found" tells, place by place,
// whether a row has the key.
std::string KeyedLookup::blockStatement(std::size_t keys) const
{
    std::string inputs, outputs, body;
    for (std::size_t i = 0; i < keys; ++i) {
        const std::string n = std::to_string(i);
        inputs += (i ? ", k" : "k") + n + "a " + shape_.keyTypes[0] + " = ?, k" + n + "b " + shape_.keyTypes[1] + " = ?";
        outputs += ", v" + n + " " + shape_.valueType;
        body += " SELECT FIRST 1 " + shape_.valueColumn + " FROM " + shape_.table + " WHERE " + shape_.keyColumns[0] +
                " = :k" + n + "a AND " + shape_.keyColumns[1] + " = :k" + n + "b INTO :v" + n +
                "; found = found || ROW_COUNT;";
    }
    return "EXECUTE BLOCK (" + inputs + ") RETURNS (found VARCHAR(" + std::to_string(keys) +
           ") CHARACTER SET NONE" + outputs + ") AS BEGIN found = '';" + body + " SUSPEND; END";
}

void KeyedLookup::lookUp(const std::vector<Key>& keys, const std::function<void(std::size_t, const FieldValue*)>& found)
{
    if (!blockKeys_ && !keys.empty()) blockKeys_ = std::min(keysMost_, std::bit_ceil(std::max(keys.size(), kKeysLeast)));
    std::size_t done = 0;
    while (blockUsable_ && done < keys.size()) {
        const std::size_t count = std::min(blockKeys_, keys.size() - done);
        try {
            if (!block_) block_.emplace(session_, blockStatement(blockKeys_));
            for (std::size_t i = 0; i < blockKeys_; ++i) {
                const auto at = static_cast<unsigned>(2 * i);
                if (i < count) {
                    block_->setString(at, keys[done + i].first);
                    block_->setString(at + 1, keys[done + i].second);
                } else {
                    block_->setNull(at);
                    block_->setNull(at + 1);
                }
            }
            ++executions_;
            block_->execute();
        } catch (const DatabaseError&) {
            blockUsable_ = false;
            block_.reset();
            break;
        }
        const std::string rows = block_->columnAsString(0);
        for (std::size_t i = 0; i < count; ++i) {
            if (i < rows.size() && rows[i] == '1') {
                const FieldValue value = block_->columnValue(static_cast<unsigned>(i + 1));
                found(done + i, &value);
            } else {
                found(done + i, nullptr);
            }
        }
        done += count;
    }
    for (; done < keys.size(); ++done) lookUpOne(keys[done], done, found);
}

void KeyedLookup::lookUpOne(const Key& key, std::size_t index,
                            const std::function<void(std::size_t, const FieldValue*)>& found)
{
    if (!single_)
        single_.emplace(session_, "SELECT FIRST 1 " + shape_.valueColumn + " FROM " + shape_.table + " WHERE " +
                                      shape_.keyColumns[0] + " = ? AND " + shape_.keyColumns[1] + " = ?");
    single_->setString(0, key.first);
    single_->setString(1, key.second);
    ++executions_;
    single_->open();
    if (single_->fetch()) {
        const FieldValue value = single_->columnValue(0);
        found(index, &value);
    } else {
        found(index, nullptr);
    }
    single_->closeCursor();
}

}  // namespace firebird
