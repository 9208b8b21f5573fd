#pragma once
// The selling-price update pass: rewrites the tax-inclusive price of every
// department, PLU and scanned PLU whose tax code matches: price / old factor,
// rounded to the 0.05 step, x new factor. In two phases:
//
// Reading: the three tables, and the departments that scanned PLUs defer to,
// as one view of the database (a read-only snapshot: every row as it was at
// one moment), each matching row priced; no row is taken meanwhile.
//
// Writing: every new price in one transaction, the rows taken in the one
// order every writer keeps (PriceTables.h), then the commit. All or nothing:
// any failure (or a stop, in either phase) leaves every price as it was.
//
// Tills keep selling meanwhile: the writing transaction sees committed data,
// so a row that another connection changed and committed since it was read is
// updated all the same (only its price is set), and every update is guarded
// by the price it was computed from, so a price changed under the pass is read
// again and repriced from its newest value (see PriceWriter.h). A row that
// already holds exactly the price this pass would give it has met this very
// change from another pass: it is left alone, and counted apart.
#include "firebird/DatabaseSession.h"
#include "firebird/Query.h"
#include "pricing/RateChange.h"
#include "update/PassObserver.h"
#include "update/PlanExecutor.h"
#include "update/PriceTables.h"
#include "update/PriceWriter.h"
#include "update/StoredPrice.h"

#include <array>
#include <optional>
#include <cstdint>
#include <string>

namespace update {

struct PassSettings {
    // The rates, the tax code to match and its place. Fixed for the whole
    // pass, so what it matches is what its journal records.
    pricing::RateChange change;
    double roundValue = 0.05;  // the rounding step, converted to money per row
    // The longest a row held by another transaction is waited for.
    int lockTimeoutSeconds = 10;
    // Work out and write every price, then roll it all back: what the pass
    // would store, as the engine itself stores it, with nothing changed.
    bool rollBackAtEnd = false;
    // How the prices reach the engine; unset: the cheapest for the connection.
    std::optional<WriteWay> writeWay = {};
};

enum class PassOutcome {
    Completed,
    Stopped,
    // Every price the pass would change already had this change (another
    // pass made it meanwhile): nothing was changed, nothing committed.
    AlreadyChanged,
};

// Why a pass that found its whole change made already changed nothing.
inline constexpr const char* kAlreadyChangedNote =
    "nothing was changed by this pass: every price already had this change, made by another pass";

// One price the pass changed: what was stored before and what is stored now.
struct PriceChange {
    const PriceTable* table;
    std::string menuCode;
    std::string code;
    StoredPrice before;
    StoredPrice after;
};

struct TableTally {
    std::int64_t read = 0;     // rows with a price above 0
    std::int64_t matched = 0;  // of those, rows whose tax code matched
    std::int64_t changed = 0;  // rows whose stored price is now different
    // Rows found holding the new price already, from another pass of the
    // same change; neither changed nor journaled.
    std::int64_t alreadyChanged = 0;
};

struct PassReport {
    PassOutcome outcome = PassOutcome::Completed;
    std::array<TableTally, std::size(priceTables)> tables{};
    std::int64_t changedTotal() const
    {
        std::int64_t total = 0;
        for (const TableTally& t : tables) total += t.changed;
        return total;
    }
    std::int64_t alreadyChangedTotal() const
    {
        std::int64_t total = 0;
        for (const TableTally& t : tables) total += t.alreadyChanged;
        return total;
    }
};

// Follows a pass that may change prices: the journal, the preview.
class PassRecorder {
public:
    virtual ~PassRecorder() = default;
    // A row whose stored price the pass has changed, as soon as it is written.
    // Rows come in the write order (PriceTables.h).
    virtual void priceChanged(const PriceChange& change) = 0;
    // A row that already held the new price (see TableTally::alreadyChanged).
    virtual void priceAlreadyChanged(const PriceTable&, const std::string& /*menuCode*/, const std::string& /*code*/)
    {
    }
    // The commit has returned; must not throw (the prices are changed now).
    virtual void committed() noexcept {}
};

// The session must be connected and in no transaction. On return with
// Completed the changes are committed (rolled back with rollBackAtEnd); with
// Stopped or AlreadyChanged, or when anything is thrown, nothing was changed
// (the session stays connected; the caller decides when to disconnect).
// The pass reads and plans every row in its read snapshot, each with the
// exact value the engine is to store, then hands the plan to PlanExecutor
// (PlanExecutor.h). The rows read and the plan are kept on disk meanwhile
// (SpilledRows.h), so that memory does not grow with the store. A failed update throws UpdateStatementError.
// The recorder is told every row's outcome and how the pass ended, also when
// it ends in the read (a stop: failed(session, "stopped before the end")).
// The plan goes to `plan` (a journal, Plan.h) when one is given.
PassReport runUpdatePass(firebird::DatabaseSession& session, const PassSettings& settings,
                         PassObserver& observer, PlanRecorder& recorder, PlanStore* plan = nullptr);
// The same for a recorder of changed prices, told nothing of a pass that ends unchanged.
PassReport runUpdatePass(firebird::DatabaseSession& session, const PassSettings& settings,
                         PassObserver& observer, PassRecorder& recorder);
// The same without a recorder.
PassOutcome runUpdatePass(firebird::DatabaseSession& session, const PassSettings& settings,
                          PassObserver& observer);

// The three tables, in the order the pass walks them.
inline constexpr const char* passTables[] = {"MAS_DEPARTMENT", "MAS_PLU", "MAS_SCAN_PLU"};

// The transaction a pass writes in: read committed, waiting for locks about a
// second at a time (the writer bounds the whole wait for a row).
firebird::TransactionOptions passTransaction();
// The transaction a pass reads in: a read-only snapshot.
firebird::TransactionOptions readTransaction();

} // namespace update
