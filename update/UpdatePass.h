#pragma once
// The selling-price update pass: in one transaction, walks departments, PLUs
// and scanned PLUs, and rewrites the tax-inclusive price of every row whose
// tax code matches: price / old factor, rounded to the 0.05 step, x new factor.
//
// All or nothing: the transaction is committed only after the last scanned
// PLU; any failure (or a stop) rolls every table back to what it was.
//
// Tills keep selling meanwhile: the transaction reads committed data, so a
// row that another connection changed and committed since the pass began is
// updated all the same (only its price is set), and every update is guarded
// by the price it was computed from, so a price changed under the pass is read
// again and repriced from its newest value (see PriceWriter.h).
#include "firebird/DatabaseSession.h"
#include "firebird/Query.h"
#include "update/PassObserver.h"
#include "update/PriceTables.h"
#include "update/PriceWriter.h"
#include "update/StoredPrice.h"

#include <array>
#include <cstdint>
#include <string>

namespace update {

struct PassSettings {
    std::string oldRateText;   // as typed; trimmed here before conversion
    std::string newRateText;
    bool xjSeries = false;     // tax code at character 13 instead of 8
    double roundValue = 0.05;  // the rounding step, converted to money per row
    char decimalSeparator = '.';  // the regional one; prices in SQL always use '.'
    // The longest a row held by another transaction is waited for.
    int lockTimeoutSeconds = 10;
    // Work out and write every price, then roll it all back: what the pass
    // would store, as the engine itself stores it, with nothing changed.
    bool rollBackAtEnd = false;
};

enum class PassOutcome { Completed, Stopped };

// One price the pass changed: what was stored before and what is stored now.
struct PriceChange {
    const PriceTable* table;
    std::string menuCode;
    std::string code;
    StoredPrice before;
    StoredPrice after;
};

struct TableCounts {
    std::int64_t read = 0;     // rows with a price above 0
    std::int64_t matched = 0;  // of those, rows whose tax code matched
    std::int64_t changed = 0;  // rows whose stored price is now different
};

struct PassReport {
    PassOutcome outcome = PassOutcome::Completed;
    std::array<TableCounts, std::size(priceTables)> tables{};
    std::int64_t changed() const
    {
        std::int64_t total = 0;
        for (const TableCounts& t : tables) total += t.changed;
        return total;
    }
};

// Follows a pass that may change prices: the journal, the preview.
class PassRecorder {
public:
    virtual ~PassRecorder() = default;
    // A row whose stored price the pass has changed, as soon as it is written.
    virtual void priceChanged(const PriceChange& change) = 0;
    // Every price is written and the commit comes next; throwing here rolls
    // everything back. Not called when the pass rolls back by design.
    virtual void beforeCommit(const PassReport&) {}
    // The commit has returned; must not throw (the prices are changed now).
    virtual void committed() noexcept {}
};

// The session must be connected. On return with Completed the changes are
// committed (rolled back with rollBackAtEnd); with Stopped, or when anything
// is thrown, they were rolled back (the session stays connected; the caller
// decides when to disconnect). qryTemp holds the rows being walked, as the
// window's query of that name. A failed update throws UpdateStatementError.
PassReport runUpdatePass(firebird::DatabaseSession& session, firebird::Query& qryTemp, const PassSettings& settings,
                         PassObserver& observer, PassRecorder& recorder);
// The same without a recorder.
PassOutcome runUpdatePass(firebird::DatabaseSession& session, firebird::Query& qryTemp, const PassSettings& settings,
                          PassObserver& observer);

// The three tables, in the order the pass walks them.
inline constexpr const char* passTables[] = {"MAS_DEPARTMENT", "MAS_PLU", "MAS_SCAN_PLU"};

// The transaction a pass runs in: read committed, waiting for locks about a
// second at a time (the writer bounds the whole wait for a row).
firebird::TransactionOptions passTransaction();

} // namespace update
