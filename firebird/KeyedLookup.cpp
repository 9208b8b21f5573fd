/*
 * Looks up the rows of one table by two-part keys, many keys to an engine call, and reports each
 * through a callback with its index and its values, or null when no row matches. The packed form
 * sends the keys as length-prefixed text in a few large parameters; the typed form sends two
 * parameters per key. Whatever one form leaves undone passes to the next, from packed to typed
 * block to single look-ups, with "done" marking where to go on. Statement sizes are fixed on first
 * use, so that prepared statements serve later calls.
 */
#include "firebird/KeyedLookup.h"

#include <algorithm>
#include <bit>
#include <string>

namespace firebird {
namespace {

// A key field: a length byte and that many bytes.
bool appendKeyField(std::string& packed, const std::string& text)
{
    // The length must fit in one byte. "AB" becomes the byte 2 and then the two letters, and an
    // empty text becomes a single zero byte.
    if (text.size() > 255) return false;
    packed += static_cast<char>(static_cast<unsigned char>(text.size()));
    packed += text;
    return true;
}

}  // namespace

KeyedLookup::KeyedLookup(DatabaseSession& session, Shape shape, std::optional<std::size_t> keysMost,
                         std::optional<Form> form)
    : session_(session), shape_(std::move(shape)),
      keysMost_(keysMost.value_or(session.throughServer() ? kKeysToServer : kKeysInProcess)),
      form_(form.value_or(session.throughServer() ? Form::Packed : Form::Typed))
{
}

std::string KeyedLookup::valueList() const
{
    std::string list;
    // The order of shape_.values fixes the column order in all three statements and in the array
    // handed to the callback.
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
        // FIRST 1 matters because SELECT INTO fails on more than one row. ROW_COUNT then adds "1"
        // or "0", so two keys of which only the first has a row give "10".
        body += " SELECT FIRST 1 " + valueList() + " FROM " + shape_.table + " WHERE " + shape_.keyColumns[0] +
                " = :k" + n + "a AND " + shape_.keyColumns[1] + " = :k" + n + "b INTO " + into +
                "; found = found || ROW_COUNT;";
    }
    return "EXECUTE BLOCK (" + inputs + ") RETURNS (found VARCHAR(" + std::to_string(keys) +
           ") CHARACTER SET NONE" + outputs + ") AS BEGIN found = '';" + body + " SUSPEND; END";
}

// Key by key as the single look-up, keysPerRow_ keys to a row of the result:
// its "found" tells, place by place, whether a row has the key (a part's
// last row holds fewer), so that each fetch brings many keys' values.
std::string KeyedLookup::packedStatement(std::size_t parts) const
{
    std::string inputs, outputs, slots, pick = " d = CASE part";
    for (std::size_t p = 1; p <= parts; ++p) {
        const std::string n = std::to_string(p);
        inputs += (p > 1 ? ", d" : "d") + n + " VARCHAR(" + std::to_string(kPackedPartBytes) + ") CHARACTER SET NONE = ?";
        // Parts are counted from 1 here, because the generated loop raises "part" before this CASE
        // picks the parameter.
        pick += " WHEN " + n + " THEN d" + n;
    }
    pick += " END;";
    // Reads one field and moves past it. With the bytes 2, A, B at position 1, n is 2, the target
    // gets "AB" and pos becomes 4. Character set NONE makes positions count bytes, which the
    // length bytes depend on.
    const auto readKey = [](const char* target) {
        return std::string(" n = ASCII_VAL(SUBSTRING(d FROM pos FOR 1)); ") + target +
               " = SUBSTRING(d FROM pos + 1 FOR n); pos = pos + 1 + n;";
    };
    for (std::size_t k = 0; k < keysPerRow_; ++k) {
        std::string into;
        for (std::size_t v = 0; v < shape_.values.size(); ++v) {
            const std::string name = "v" + std::to_string(k) + "_" + std::to_string(v);
            outputs += ", " + name + " " + shape_.values[v].type;
            into += (v ? ", :" : ":") + name;
        }
        // Only "found" is cleared between rows. A place without a match, or past the end of the
        // part, can still hold the values of an earlier row, so the reader must go by "found".
        slots += " IF (pos <= len) THEN BEGIN" + readKey("ka") + readKey("kb") + " SELECT FIRST 1 " + valueList() +
                 " FROM " + shape_.table + " WHERE " + shape_.keyColumns[0] + " = :ka AND " + shape_.keyColumns[1] +
                 " = :kb INTO " + into + "; found = found || ROW_COUNT; END";
    }
    return "EXECUTE BLOCK (" + inputs + ") RETURNS (found VARCHAR(" + std::to_string(keysPerRow_) +
           ") CHARACTER SET NONE" + outputs + ") AS"
           " DECLARE d VARCHAR(" + std::to_string(kPackedPartBytes) + ") CHARACTER SET NONE;"
           " DECLARE part INTEGER = 0; DECLARE pos INTEGER; DECLARE len INTEGER; DECLARE n INTEGER;"
           " DECLARE ka " + shape_.keyTypes[0] + "; DECLARE kb " + shape_.keyTypes[1] + ";"
           " BEGIN"
           " WHILE (part < " + std::to_string(parts) + ") DO BEGIN part = part + 1;" + pick +
           " pos = 1; len = COALESCE(OCTET_LENGTH(d), 0);"
           " WHILE (pos <= len) DO BEGIN found = '';" + slots + " SUSPEND; END END END";
}

void KeyedLookup::lookUp(const std::vector<Key>& keys, const Found& found)
{
    const std::size_t done = form_ == Form::Packed ? lookUpPacked(keys, found) : 0;
    // The typed form starts at the first key not yet reported, which is key 0 when packing was not
    // used or not possible.
    lookUpTyped(keys, done, found);
}

std::size_t KeyedLookup::lookUpPacked(const std::vector<Key>& keys, const Found& found)
{
    std::vector<std::string> packed(keys.size());
    std::size_t bytes = 0;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        // One field over 255 bytes sends this whole call to the typed form. form_ stays as it is,
        // so the next call tries packing again.
        if (!appendKeyField(packed[k], keys[k].first) || !appendKeyField(packed[k], keys[k].second)) return 0;
        bytes += packed[k].size();
    }
    if (keys.empty()) return 0;
    // Part of the statement's text, so the first call fixes it: 100 keys round up to 128, within
    // the least and most allowed.
    if (!keysPerRow_) keysPerRow_ = std::min(kKeysPerRowMost, std::bit_ceil(std::max(keys.size(), kKeysLeast)));
    // The bytes are divided into parts rounding up, then raised to a power of two: three parts'
    // worth becomes 4 before the clamp. A later, larger call runs the statement several times.
    if (!packedParts_)
        packedParts_ = std::clamp<std::size_t>(std::bit_ceil((bytes + kPackedPartBytes - 1) / kPackedPartBytes), 1,
                                               kPackedPartsMax);
    std::vector<std::string> parts(packedParts_);
    std::size_t done = 0;
    try {
        if (!packed_) packed_.emplace(session_, packedStatement(packedParts_));
        while (done < keys.size()) {
            const std::size_t first = done;
            std::size_t part = 0, count = 0;
            for (std::string& text : parts) text.clear();
            while (first + count < keys.size()) {
                const std::string& key = packed[first + count];
                // A key is not split between parts. One that does not fit opens the next part, or
                // waits for the next execution when none is left. A packed key takes at most 512
                // bytes, two fields of 1 + 255, and a part has to hold that much.
                if (parts[part].size() + key.size() > kPackedPartBytes && ++part == parts.size()) break;
                parts[part] += key;
                ++count;
            }
            // Unused parts are set too, as empty text, or they would repeat keys from the
            // execution before.
            for (std::size_t p = 0; p < parts.size(); ++p) packed_->setString(static_cast<unsigned>(p), parts[p]);
            ++executions_;
            packed_->open();
            while (packed_->fetch()) {
                const std::string rows = packed_->columnAsString(0);
                for (std::size_t k = 0; k < rows.size() && done < first + count; ++k, ++done) {
                    if (rows[k] != '1') {
                        found(done, nullptr);
                        continue;
                    }
                    values_.clear();
                    // Column 0 is "found" and each key's values follow in a run: with 3 values per
                    // key, value 1 of key 2 is column 1 + 2 * 3 + 1 = 8.
                    for (std::size_t v = 0; v < shape_.values.size(); ++v)
                        values_.push_back(packed_->columnValue(static_cast<unsigned>(1 + k * shape_.values.size() + v)));
                    // The callback must use or copy the values before it returns, since the array
                    // is cleared for the next key found.
                    found(done, values_.data());
                }
            }
            packed_->closeCursor();
            // Every key has its place in a row; any other answer is the engine's fault.
            if (done != first + count) throw DatabaseError("The key look-up of " + shape_.table + " answered for " +
                                                           std::to_string(done - first) + " of its " +
                                                           std::to_string(count) + " keys");
        }
    } catch (const DatabaseError&) {
        // Refused, or a key the engine cannot take: the rest the other way,
        // where a real failure shows on its own key.
        form_ = Form::Typed;
        packed_.reset();
    }
    // Keys reported before a failure stay counted, so the typed form takes up after them.
    return done;
}

void KeyedLookup::lookUpTyped(const std::vector<Key>& keys, std::size_t done, const Found& found)
{
    // Sized by the keys left at the first use and capped by keysMost_; like the packed sizes, it
    // then stays fixed because the prepared text depends on it.
    if (!blockKeys_ && done < keys.size())
        blockKeys_ = std::min(keysMost_, std::bit_ceil(std::max(keys.size() - done, kKeysLeast)));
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
                    // The statement has a fixed number of places, so a last, smaller batch fills
                    // the rest with nulls. A comparison with null matches no row.
                    block_->setNull(at);
                    block_->setNull(at + 1);
                }
            }
            ++executions_;
            block_->execute();
        } catch (const DatabaseError&) {
            // The block is given up for later calls as well. None of this batch has been reported
            // yet, so done still points at its first key and the single look-ups take over there.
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
    // A failure in a single look-up is not caught here, so it reaches the caller of lookUp() from
    // the very key that caused it.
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
    // The statement is kept for the next key, so its cursor is closed whether or not a row was
    // found.
    single_->closeCursor();
}

}  // namespace firebird
