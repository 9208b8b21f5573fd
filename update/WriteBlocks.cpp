#include "update/WriteBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace update {
namespace {

// Giving block variables the column's own type means a price sent as text is converted on
// assignment, so later comparisons are between values of that type.
std::string columnType(const PriceTable& table, const char* column)
{
    return std::string("TYPE OF COLUMN ") + table.name + "." + column;
}

// What a guard that missed leads to; the names are the row's variables.
std::string afterMiss(const PriceTable& table, const std::string& menu, const std::string& code,
                      const std::string& newPrice, const std::string& statusesSoFar)
{
    // cur is cleared first because a SELECT INTO that finds no row leaves its variable unchanged,
    // still holding an earlier row's price. A missing row, a null price or a different price ends
    // the block with 'm'; otherwise control falls through to the text that appends 'a'. The
    // enclosing block must declare cur and return st.
    return std::string(" cur = NULL; SELECT FIRST 1 M_Price FROM ") + table.name + " WHERE M_MENUCODE = :" + menu +
           " AND M_CODE = :" + code + " INTO :cur;"
           " IF (cur IS NULL OR " + newPrice + " IS NULL OR cur <> " + newPrice + ") THEN BEGIN st = " +
           statusesSoFar + " || 'm'; SUSPEND; EXIT; END";
}

// The row's update guarded by its old price; with `stored` named, what the
// engine stored goes there.
std::string guardedUpdate(const PriceTable& table, const std::string& menu, const std::string& code,
                          const std::string& newPrice, const std::string& guard, const std::string& stored = {})
{
    return std::string(" UPDATE ") + table.name + " SET M_Price = :" + newPrice + " WHERE M_MENUCODE = :" + menu +
           " AND M_CODE = :" + code + " AND M_Price = :" + guard +
           (stored.empty() ? "" : " RETURNING M_Price INTO :" + stored) + ";";
}

// The typed places of `rows` rows, four a row: m0, c0, p0 (new price), g0 (guard), m1, ...
std::string typedPlaces(const PriceTable& table, std::size_t rows)
{
    const std::string menuType = columnType(table, "M_MENUCODE"), codeType = columnType(table, "M_CODE"),
                      priceType = columnType(table, "M_Price");
    std::string places;
    for (std::size_t i = 0; i < rows; ++i) {
        const std::string n = std::to_string(i);
        // Values are bound by position, so they must be set in this order: row i starts at index 4
        // x i, which puts the guard of row 2 at index 11.
        places += (i ? ", m" : "m") + n + " " + menuType + " = ?, c" + n + " " + codeType + " = ?, p" + n + " " +
                  priceType + " = ?, g" + n + " " + priceType + " = ?";
    }
    return places;
}

// Reads the next field of part d into `target`.
std::string readField(const std::string& target)
{
    // pos counts from 1 and stands on the length byte. With a length of 3 at pos 1, characters 2
    // to 4 go to the target and pos becomes 5.
    return " n = ASCII_VAL(SUBSTRING(d FROM pos FOR 1)); " + target +
           " = SUBSTRING(d FROM pos + 1 FOR n); pos = pos + 1 + n;";
}

// Reads the next price into `target`: m / 2^e exactly, through a double.
std::string readPrice(const std::string& target, bool binary)
{
    // An empty numeric field becomes NULL explicitly, since empty text does not convert to a
    // number. In the binary form, m = 5 and e = 1 give 5 / 2 = 2.5; the two loops first bring e
    // into 0 to 62, so that the shifted 1 fits a BIGINT.
    if (!binary)
        return " n = ASCII_VAL(SUBSTRING(d FROM pos FOR 1)); IF (n = 0) THEN " + target + " = NULL; ELSE " + target +
               " = SUBSTRING(d FROM pos + 1 FOR n); pos = pos + 1 + n;";
    // Every step is exact: m has at most 53 bits, and a division or
    // multiplication by a power of two only moves the exponent.
    return readField("mt") + readField("et") + " IF (mt = '') THEN " + target +
           " = NULL; ELSE BEGIN y = CAST(mt AS BIGINT); e = CAST(et AS INTEGER);"
           " WHILE (e < 0) DO BEGIN y = y * 4611686018427387904; e = e + 62; END"
           " WHILE (e > 62) DO BEGIN y = y / 4611686018427387904; e = e - 62; END"
           " IF (e > 0) THEN y = y / BIN_SHL(CAST(1 AS BIGINT), e); " + target + " = y; END";
}

}  // namespace

std::string typedBlock(const PriceTable& table, std::size_t rows)
{
    const std::string priceType = columnType(table, "M_Price");
    std::string outputs, body;
    for (std::size_t i = 0; i < rows; ++i) {
        const std::string n = std::to_string(i);
        outputs += ", a" + n + " " + priceType;
        // ROW_COUNT is tested straight after the update, before the SELECT of afterMiss can
        // replace it.
        body += guardedUpdate(table, "m" + n, "c" + n, "p" + n, "g" + n, "a" + n) +
                " IF (ROW_COUNT = 0) THEN BEGIN" + afterMiss(table, "m" + n, "c" + n, "p" + n, "st") +
                " st = st || 'a'; END ELSE st = st || 'u';";
    }
    return "EXECUTE BLOCK (" + typedPlaces(table, rows) + ") RETURNS (st VARCHAR(" + std::to_string(rows + 1) +
           ") CHARACTER SET NONE, failure INTEGER" + outputs + ") AS DECLARE cur " + priceType +
           "; BEGIN st = '';" + body +
           " SUSPEND; WHEN ANY DO BEGIN failure = GDSCODE; SUSPEND; END END";
}

std::string countedBlock(const PriceTable& table, std::size_t rows)
{
    std::string body;
    for (std::size_t i = 0; i < rows; ++i) {
        const std::string n = std::to_string(i);
        body += guardedUpdate(table, "m" + n, "c" + n, "p" + n, "g" + n);
    }
    // With no handler and no outputs, an engine error leaves the block as an ordinary statement
    // error instead of coming back in a failure column.
    return "EXECUTE BLOCK (" + typedPlaces(table, rows) + ") AS BEGIN" + body + " END";
}

std::size_t packedPartsFor(std::size_t rows)
{
    // Capping the rows first keeps the multiplication from overflowing. For 2000 rows, 192000
    // bytes round up to 6 parts; the full 32000 rows would need 94, which the clamp cuts to 32.
    const std::size_t bytes = std::min(rows, kPackedRowsMax) * kPackedRowBytes;
    return std::clamp<std::size_t>((bytes + kPackedPartBytes - 1) / kPackedPartBytes, 1, kPackedPartsMax);
}

std::string packedBlock(const PriceTable& table, bool binaryColumn, std::size_t parts)
{
    const std::string priceType = columnType(table, "M_Price");
    std::string inputs, pick = " d = CASE part";
    for (std::size_t i = 1; i <= parts; ++i) {
        const std::string n = std::to_string(i);
        inputs += (i > 1 ? ", d" : "d") + n + " VARCHAR(" + std::to_string(kPackedPartBytes) + ") CHARACTER SET NONE = ?";
        pick += " WHEN " + n + " THEN d" + n;
    }
    pick += " END;";
    // Statuses gather in a short text first: appending to the long one for
    // every row would copy it each time.
    const std::string row =
        readField("m") + readField("c") + readPrice("p", binaryColumn) + readPrice("g", binaryColumn) +
        guardedUpdate(table, "m", "c", "p", "g", "a") +
        " IF (ROW_COUNT > 0) THEN BEGIN IF (a IS NOT DISTINCT FROM p) THEN ch = ch || 'u'; ELSE BEGIN"
        " st = st || ch || 'o'; other = a; SUSPEND; EXIT; END END"
        " ELSE BEGIN" + afterMiss(table, "m", "c", "p", "st || ch") + " ch = ch || 'a'; END"
        " IF (OCTET_LENGTH(ch) >= 200) THEN BEGIN st = st || ch; ch = ''; END";
    return "EXECUTE BLOCK (" + inputs + ") RETURNS (st VARCHAR(" + std::to_string(kPackedRowsMax + 1) +
           ") CHARACTER SET NONE, failure INTEGER, other " + priceType + ") AS"
           " DECLARE d VARCHAR(" + std::to_string(kPackedPartBytes) + ") CHARACTER SET NONE;"
           " DECLARE ch VARCHAR(256) CHARACTER SET NONE = '';"
           " DECLARE part INTEGER = 0; DECLARE pos INTEGER; DECLARE len INTEGER; DECLARE n INTEGER;"
           " DECLARE e INTEGER; DECLARE y DOUBLE PRECISION;"
           " DECLARE mt VARCHAR(32) CHARACTER SET NONE; DECLARE et VARCHAR(32) CHARACTER SET NONE;"
           " DECLARE m " + columnType(table, "M_MENUCODE") + "; DECLARE c " + columnType(table, "M_CODE") + ";"
           " DECLARE p " + priceType + "; DECLARE g " + priceType + ";"
           " DECLARE a " + priceType + "; DECLARE cur " + priceType + ";"
           " BEGIN st = '';"
           " WHILE (part < " + std::to_string(parts) + ") DO BEGIN part = part + 1;" + pick +
           " pos = 1; len = COALESCE(OCTET_LENGTH(d), 0);"
           " WHILE (pos <= len) DO BEGIN" + row + " END END"
           " st = st || ch; SUSPEND;"
           " WHEN ANY DO BEGIN failure = GDSCODE; st = st || ch; SUSPEND; END END";
}

bool appendPackedField(std::string& row, const std::string& text)
{
    if (text.size() > 255) return false;
    row += static_cast<char>(static_cast<unsigned char>(text.size()));
    row += text;
    return true;
}

// The kind of the price must agree with binaryColumn, because readPrice consumes two fields for a
// binary column and one otherwise; a mismatch would shift every later field.
bool appendPackedPrice(std::string& row, const StoredPrice& price, bool binaryColumn)
{
    switch (price.kind()) {
    case StoredPrice::Kind::Null:
        return appendPackedField(row, "") && (!binaryColumn || appendPackedField(row, ""));
    case StoredPrice::Kind::Scaled:
        return appendPackedField(row, price.text());
    case StoredPrice::Kind::Double:
    case StoredPrice::Kind::Float: break;
    }
    const double value = price.toDouble();
    if (!std::isfinite(value) || (value == 0 && std::signbit(value))) return false;  // -0.0 has no such form
    std::int64_t m = 0;
    int e = 0;
    // Zero skips this branch, as halving an m of 0 would never end; it is sent as the digits 0 and
    // 0, distinct from the empty fields of null.
    if (value != 0) {
        int exponent = 0;
        const double fraction = std::frexp(value, &exponent);  // value = fraction x 2^exponent, 0.5 <= |fraction| < 1
        // A double has at most 53 significant bits, so this scaling gives a whole number. For 2.5,
        // frexp yields 0.625 and exponent 2, so m = 5 x 2^50 and e = 51; fifty halvings leave m =
        // 5 and e = 1.
        m = static_cast<std::int64_t>(std::ldexp(fraction, 53));
        e = 53 - exponent;
        while (m % 2 == 0) {
            m /= 2;
            --e;
        }
        // Far below a cent, or far above any price: left to the row's own statement.
        if (e > 1000 || e < -900) return false;
    }
    return appendPackedField(row, std::to_string(m)) && appendPackedField(row, std::to_string(e));
}

}  // namespace update
