#pragma once
// The statements that write many guarded prices in one execution. Each row
// is the guarded update
//
//   UPDATE MAS_PLU SET M_Price = :new WHERE M_MENUCODE = :menu AND M_CODE = :code
//     AND M_Price = :guard RETURNING M_Price
//
// in the order given. Where the guard misses, the row is looked at again in
// the same block: holding exactly the new price, it has met this very change
// from another pass (status 'a') and the block goes on; else (status 'm') the
// block stops there, so that the caller reads and reprices the row before any
// later row is taken. A row the engine refuses, or one held past the wait,
// stops the block too, the rows before it written: `failure` gives the
// engine's code, and the row is the one after the statuses.
//
// Every new price and guard is in the column's own type.
//
// Outputs: st (a status letter per row handled: 'u' updated, 'a', 'm', and
// in packed blocks 'o': updated, but the engine stored other than the new
// price, which `other` holds; the block stops after that row), failure, and
// for typed blocks the stored price of every row (a0, a1, ...).
#include <cstddef>
#include <optional>
#include <string>

#include "update/PriceTables.h"
#include "update/StoredPrice.h"

namespace update {

// Blocks of typed parameters, a place of four per row (menu code, code, new
// price, guard). Firebird takes at most 255 table
// references in one statement; each row names its table twice.
inline constexpr std::size_t kTypedRowsMax = 127;
std::string typedBlock(const PriceTable& table, std::size_t rows);

// Blocks of plain guarded updates, no value handed back, for a table that
// stores what it is given: a place of four per row (menu code, code, the
// price to store and the guard).
// Whether every guard held is told by the engine's count of updates to the
// table; unused places are null and match no row. Each row names its table
// once.
inline constexpr std::size_t kCountedRowsMax = 254;
std::string countedBlock(const PriceTable& table, std::size_t rows);

// Blocks whose rows come packed into up to kPackedPartsMax long text
// parameters, one table reference for all rows, so that thousands of rows
// cost one round trip.
// A row is a series of fields, each a length byte and that many bytes:
//   menu code, code, new price, guard
// A price of a binary column (DOUBLE PRECISION, FLOAT) is coded as two
// fields, the decimal digits of m and of e, for the value m / 2^e exactly; a
// NUMERIC one as its exact decimal text. An empty price is null.
inline constexpr std::size_t kPackedPartsMax = 32;
inline constexpr std::size_t kPackedPartBytes = 32765;
inline constexpr std::size_t kPackedRowsMax = 32000;  // statuses fit one text output
std::string packedBlock(const PriceTable& table, bool binaryColumn, std::size_t parts);

// Parts for a table of `rows` rows to write: as few as hold them (about
// kPackedRowBytes a row; a row that does not fit goes in the next
// execution). Both ends hold every part's full size in memory for as long as
// the statement lives, 1 MB at most, which a small store should not pay.
//   packedPartsFor(2000) == 6, packedPartsFor(0) == 1, packedPartsFor(75000) == 32
inline constexpr std::size_t kPackedRowBytes = 96;
std::size_t packedPartsFor(std::size_t rows);

// Appends one price in the coding above; false when it has none (a value
// that is not finite, or no exact binary form within the engine's reach).
// A null price is the empty field (two for a binary column).
bool appendPackedPrice(std::string& row, const StoredPrice& price, bool binaryColumn);
// Appends one text field; false when it is longer than a length byte holds.
bool appendPackedField(std::string& row, const std::string& text);

}  // namespace update
