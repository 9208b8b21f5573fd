#pragma once
// The selling-price update pass: in one transaction, walks departments, PLUs
// and scanned PLUs, and rewrites the tax-inclusive price of every row whose
// tax code matches: price / old factor, rounded to the 0.05 step, x new factor.
//
// All or nothing: the transaction is committed only after the last scanned
// PLU; any failure (or a stop) rolls every table back to what it was.
#include "update/DatabaseSession.h"
#include "update/PassObserver.h"
#include "update/Query.h"

#include <stdexcept>
#include <string>

namespace update {

struct PassSettings {
    std::string oldRateText;   // as typed; trimmed here before conversion
    std::string newRateText;
    bool xjSeries = false;     // tax code at character 13 instead of 8
    double roundValue = 0.05;  // the rounding step, converted to money per row
    char decimalSeparator = '.';  // the regional one; prices in SQL always use '.'
    int lockTimeoutSeconds = 10;
};

// An update statement failed; what() is the engine's own message.
class UpdateStatementError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class PassOutcome { Completed, Stopped };

// The session must be connected. On return with Completed the changes are
// committed; with Stopped, or when anything is thrown, they were rolled back
// (the session stays connected; the caller decides when to disconnect).
// qryTemp holds the rows being walked, as the window's query of that name.
PassOutcome runUpdatePass(DatabaseSession& session, Query& qryTemp, const PassSettings& settings,
                          PassObserver& observer);

// The three tables, in the order the pass walks them.
inline constexpr const char* passTables[] = {"MAS_DEPARTMENT", "MAS_PLU", "MAS_SCAN_PLU"};

} // namespace update
