#include "update/StoredValues.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <vector>

#include "update/PriceLiteral.h"

namespace update {
namespace {

std::string blockStatement(const PriceTable& table, std::size_t texts)
{
    const std::string type = std::string(" TYPE OF COLUMN ") + table.name + ".M_Price";
    std::string inputs, outputs, body;
    for (std::size_t i = 0; i < texts; ++i) {
        const std::string n = std::to_string(i);
        inputs += (i ? ", p" : "p") + n + type + " = ?";
        outputs += (i ? ", a" : "a") + n + type;
        body += " a" + n + " = :p" + n + ";";
    }
    return "EXECUTE BLOCK (" + inputs + ") RETURNS (" + outputs + ") AS BEGIN" + body + " SUSPEND; END";
}

// With no transaction open, the texts are asked in a read-only snapshot of
// their own (one for all of them, rather than one per statement).
class ReadOnlySnapshot {
public:
    explicit ReadOnlySnapshot(firebird::DatabaseSession& session)
        : session_(session), own_(!session.inTransaction())
    {
        if (own_) session_.startTransaction({.snapshot = true, .lockTimeoutSeconds = 0, .readOnly = true});
    }
    ~ReadOnlySnapshot()
    {
        if (!own_) return;
        try {
            session_.rollback();  // it changed nothing
        } catch (const firebird::DatabaseError&) {
            // A connection that went away has nothing left to end.
        }
    }
    ReadOnlySnapshot(const ReadOnlySnapshot&) = delete;
    ReadOnlySnapshot& operator=(const ReadOnlySnapshot&) = delete;

private:
    firebird::DatabaseSession& session_;
    bool own_;
};

}  // namespace

StoredValues::StoredValues(firebird::DatabaseSession& session, const PriceTable& table, const PriceColumn& column)
    : session_(session), table_(table), column_(column)
{
}

void StoredValues::want(const std::string& literal)
{
    if (predict(literal, column_).level == Prediction::Level::Certain || known_.count(literal)) return;
    // More wanted than can wait is asked now; older answers are let go.
    if (wanted_.size() >= kRememberedTextsMax) fetch();
    if (remembered() >= kRememberedTextsMax) known_.clear();
    wanted_.insert(literal);
}

void StoredValues::fetch()
{
    if (wanted_.empty()) return;
    std::vector<std::string> texts(std::make_move_iterator(wanted_.begin()), std::make_move_iterator(wanted_.end()));
    wanted_.clear();
    if (known_.size() + texts.size() > kRememberedTextsMax) known_.clear();
    const ReadOnlySnapshot snapshot(session_);
    ask(texts);
}

StoredPrice StoredValues::of(const std::string& literal)
{
    if (const auto certain = predict(literal, column_).certain()) return *certain;
    auto known = known_.find(literal);
    Answer asked;
    if (known == known_.end()) {
        const ReadOnlySnapshot snapshot(session_);
        asked = askAlone(literal);
        remember(literal, asked);
    }
    const Answer& answer = known == known_.end() ? asked : known->second;
    if (!answer.failure.empty())
        throw firebird::DatabaseError("The price " + literal + " cannot be stored in " + table_.name +
                                      ".M_Price:\n" + answer.failure);
    return answer.value;
}

void StoredValues::remember(const std::string& text, Answer answer)
{
    if (remembered() >= kRememberedTextsMax) known_.clear();
    known_.insert_or_assign(text, std::move(answer));
}

// A block as large as the texts need (the engine compiles every place), grown
// when more come; halved where the engine will not take it.
bool StoredValues::prepareBlock(std::size_t wanted)
{
    std::size_t texts = std::min(blockTextsMost_, std::bit_ceil(std::max(wanted, kTextsPerRoundLeast)));
    for (; texts > blockTexts_ && texts >= kTextsPerRoundLeast; texts /= 2) {
        try {
            block_ = std::make_unique<firebird::PreparedStatement>(session_, blockStatement(table_, texts));
            blockTexts_ = texts;
            return true;
        } catch (const firebird::DatabaseError& e) {
            if (e.isConnectionLost()) throw;
            blockTextsMost_ = texts / 2;
        }
    }
    return blockTexts_ > 0;
}

void StoredValues::ask(const std::vector<std::string>& texts)
{
    for (std::size_t done = 0; done < texts.size();) {
        const std::size_t count = prepareBlock(texts.size() - done) ? std::min(blockTexts_, texts.size() - done) : 1;
        askPart(texts, done, count);
        done += count;
    }
}

// A block that fails names no text: its halves are asked again, down to the
// text the engine cannot store, which is then asked alone for its own words.
void StoredValues::askPart(const std::vector<std::string>& texts, std::size_t start, std::size_t count)
{
    if (count == 1) {
        remember(texts[start], askAlone(texts[start]));
    } else if (!askBlock(texts, start, count)) {
        askPart(texts, start, count / 2);
        askPart(texts, start + count / 2, count - count / 2);
    }
}

bool StoredValues::askBlock(const std::vector<std::string>& texts, std::size_t start, std::size_t count)
{
    firebird::PreparedStatement& block = *block_;
    for (std::size_t i = 0; i < blockTexts_; ++i) {
        if (i < count)
            bindPriceLiteral(block, static_cast<unsigned>(i), texts[start + i]);
        else
            block.setNull(static_cast<unsigned>(i));
    }
    ++executions_;
    try {
        block.execute();
    } catch (const firebird::DatabaseError& e) {
        if (e.isConnectionLost()) throw;
        return false;  // a text the column cannot take
    }
    for (std::size_t i = 0; i < count; ++i)
        remember(texts[start + i], {StoredPrice::of(block.columnValue(static_cast<unsigned>(i))), {}});
    return true;
}

StoredValues::Answer StoredValues::askAlone(const std::string& text)
{
    if (!single_) single_.emplace(session_, blockStatement(table_, 1));
    bindPriceLiteral(*single_, 0, text);
    ++executions_;
    try {
        single_->execute();
    } catch (const firebird::DatabaseError& e) {
        if (e.isConnectionLost()) throw;
        return {{}, e.what()};
    }
    return {StoredPrice::of(single_->columnValue(0)), {}};
}

}  // namespace update
