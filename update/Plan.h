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

// Where a plan is kept from its making to its writing: its rows added in
// plan order, then read back once it is complete. A pass's plan goes to its
// journal, or to a temporary file when it has none; never into memory.
class PlanStore {
public:
    virtual ~PlanStore() = default;
    virtual void add(const PlannedRow& row) = 0;
    // After the last row: the plan, to be read back.
    virtual PlanSource& complete() = 0;
};

// How one planned row ended; told for every row, in plan order.
enum class RowOutcome {
    Applied,         // written as planned
    Repriced,        // changed since the plan: read again and written from its newest price
    AlreadyChanged,  // held the planned value already (another pass of this change; a revert: put back already)
    LeftAlone,       // changed since the plan and no longer one to change, or gone
};

}  // namespace update
