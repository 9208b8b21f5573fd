#include "firebird/KeyedLookup.h"

#include <algorithm>
#include <bit>

namespace firebird {

KeyedLookup::KeyedLookup(DatabaseSession& session, Shape shape, std::optional<std::size_t> keysMost)
    : session_(session), shape_(std::move(shape)),
      keysMost_(keysMost.value_or(session.throughServer() ? kKeysToServer : kKeysInProcess))
{
}

std::string KeyedLookup::valueList() const
{
    std::string list;
    for (const Value& value : shape_.values) list += (list.empty() ? "" : ", ") + value.column;
    return list;
}

// Place by place as the single look-up; "found" tells, place by place,
// whether a row has the key.
std::string KeyedLookup::blockStatement(std::size_t keys) const
{
    std::string inputs, outputs, body;
    for (std::size_t i = 0; i < keys; ++i) {
        const std::string n = std::to_string(i);
        inputs += (i ? ", k" : "k") + n + "a " + shape_.keyTypes[0] + " = ?, k" + n + "b " + shape_.keyTypes[1] + " = ?";
        std::string into;
        for (std::size_t v = 0; v < shape_.values.size(); ++v) {
            const std::string name = "v" + n + "_" + std::to_string(v);
            outputs += ", " + name + " " + shape_.values[v].type;
            into += (v ? ", :" : ":") + name;
        }
        body += " SELECT FIRST 1 " + valueList() + " FROM " + shape_.table + " WHERE " + shape_.keyColumns[0] +
                " = :k" + n + "a AND " + shape_.keyColumns[1] + " = :k" + n + "b INTO " + into +
                "; found = found || ROW_COUNT;";
    }
    return "EXECUTE BLOCK (" + inputs + ") RETURNS (found VARCHAR(" + std::to_string(keys) +
           ") CHARACTER SET NONE" + outputs + ") AS BEGIN found = '';" + body + " SUSPEND; END";
}

void KeyedLookup::lookUp(const std::vector<Key>& keys, const Found& found)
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
                values_.clear();
                for (std::size_t v = 0; v < shape_.values.size(); ++v)
                    values_.push_back(block_->columnValue(static_cast<unsigned>(1 + i * shape_.values.size() + v)));
                found(done + i, values_.data());
            } else {
                found(done + i, nullptr);
            }
        }
        done += count;
    }
    for (; done < keys.size(); ++done) lookUpOne(keys[done], done, found);
}

void KeyedLookup::lookUpOne(const Key& key, std::size_t index, const Found& found)
{
    if (!single_)
        single_.emplace(session_, "SELECT FIRST 1 " + valueList() + " FROM " + shape_.table + " WHERE " +
                                      shape_.keyColumns[0] + " = ? AND " + shape_.keyColumns[1] + " = ?");
    single_->setString(0, key.first);
    single_->setString(1, key.second);
    ++executions_;
    single_->open();
    if (single_->fetch()) {
        values_.clear();
        for (std::size_t v = 0; v < shape_.values.size(); ++v)
            values_.push_back(single_->columnValue(static_cast<unsigned>(v)));
        found(index, values_.data());
    } else {
        found(index, nullptr);
    }
    single_->closeCursor();
}

}  // namespace firebird
