#pragma once
// A text not certain is asked of the engine converted as the per-row update
// statement converts it: bound by bindPriceLiteral (PriceLiteral.h) to a parameter declared as
// the column, in an EXECUTE BLOCK of up to kTextsPerRoundMax such places
// (unused ones null) that returns each as stored; a smaller block where the
// engine will not take that one, and halves of a block that failed, down to
// the text the column cannot take. Nothing is changed; with no transaction open
// the texts are asked in a read-only snapshot of their own.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "firebird/DatabaseSession.h"
#include "firebird/PreparedStatement.h"
#include "update/PriceColumn.h"
#include "update/PriceTables.h"
#include "update/StoredPrice.h"

namespace update {

// What the engine stores for new prices in one table's price column: each distinct price
// text worked out once, predicted where certain, else asked of the engine, many per round trip.
class StoredValues {
public:
    StoredValues(firebird::DatabaseSession& session, const PriceTable& table, const PriceColumn& column);
    void want(const std::string& literal);       // noted for the next fetch()
    void fetch();                                  // asks the engine for every noted text not certain
    StoredPrice of(const std::string& literal);   // the stored value; asks alone if never fetched

    // of() throws DatabaseError naming the text and the column where the
    // engine cannot store it there (the engine's own words follow).

    // Texts remembered at most: beyond, the oldest answers are forgotten and
    // asked again when needed, so memory stays bounded. Wanting more between
    // a fetch() and the of()s that follow it costs round trips, never memory.
    static constexpr std::size_t kRememberedTextsMax = 65536;
    static constexpr std::size_t kTextsPerRoundMax = 1024;
    static constexpr std::size_t kTextsPerRoundLeast = 8;

    // Texts wanted or answered that are held now: at most kRememberedTextsMax.
    std::size_t remembered() const { return wanted_.size() + known_.size(); }
    // Statements executed so far (blocks and single texts).
    std::size_t executions() const { return executions_; }

private:
    struct Answer {
        StoredPrice value;
        std::string failure;  // the engine's words where it cannot store the text
    };
    void ask(const std::vector<std::string>& texts);
    void askPart(const std::vector<std::string>& texts, std::size_t start, std::size_t count);
    // False when the block failed on one of its texts.
    bool askBlock(const std::vector<std::string>& texts, std::size_t start, std::size_t count);
    Answer askAlone(const std::string& text);
    bool prepareBlock(std::size_t wanted);
    void remember(const std::string& text, Answer answer);

    firebird::DatabaseSession& session_;
    PriceTable table_;  // a copy: callers may pass a temporary
    PriceColumn column_;
    std::unordered_set<std::string> wanted_;
    std::unordered_map<std::string, Answer> known_;
    std::unique_ptr<firebird::PreparedStatement> block_;
    std::size_t blockTexts_ = 0;  // places of block_; 0 until the first block
    std::size_t blockTextsMost_ = kTextsPerRoundMax;  // the largest the engine may take
    std::optional<firebird::PreparedStatement> single_;
    std::size_t executions_ = 0;
};

}  // namespace update
