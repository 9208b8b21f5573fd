#pragma once
// A plan: every row a pass (or a revert) will change, worked out before the
// first price changes, each with the exact value the engine is to store in
// its place. A pass plans in its read snapshot; a revert's plan is its
// journal's rows reversed. One executor writes a plan; a preview is a plan
// that is not written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "update/StoredPrice.h"

namespace update {

struct PlannedRow {
    std::size_t table = 0;  // where the table stands in priceTables (PriceTables.h)
    std::string menuCode;
    std::string code;
    StoredPrice guard;   // the price the row holds, that the new one replaces
    StoredPrice stored;  // exactly what the engine stores in its place
};

// A plan's rows, table by table in the write order (PriceTables.h), each
// table's rows in the order they are to be written.
class PlanSource {
public:
    virtual ~PlanSource() = default;
    // Rows planned for the table.
    virtual std::uint64_t rowsOf(std::size_t table) const = 0;
    // The table's rows again from its first; next() is false after its last.
    virtual void startTable(std::size_t table) = 0;
    virtual bool next(PlannedRow& row) = 0;
};

// How one planned row ended; told for every row, in plan order.
enum class RowOutcome {
    Applied,         // written as planned
    Repriced,        // changed since the plan: read again and written from its newest price
    AlreadyChanged,  // held the planned value already (another pass of this change; a revert: put back already)
    LeftAlone,       // changed since the plan and no longer one to change, or gone
};

}  // namespace update
