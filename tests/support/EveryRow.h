#pragma once
// The three back-office tables read whole, to compare what two connections
// (in process, through a server) see or what a pass left behind.
#include <charconv>
#include <string>
#include <vector>

#include "firebird/DatabaseSession.h"
#include "firebird/Query.h"

namespace test_support {

// The tables db/schema.sql makes: the three whose prices the pass rewrites.
inline constexpr const char* kSchemaTables[] = {"MAS_DEPARTMENT", "MAS_PLU", "MAS_SCAN_PLU"};

// Every row of the three tables in key order, every column as text, M_Price
// with 17 significant digits: equal texts are the same double, to the bit.
inline std::vector<std::string> everyRow(firebird::DatabaseSession& session)
{
    std::vector<std::string> rows;
    firebird::Query query(session);
    for (const char* table : kSchemaTables) {
        query.openSelect(std::string("SELECT * FROM ") + table + " ORDER BY M_MENUCODE, M_CODE");
        for (; !query.eof(); query.next()) {
            std::string row = table;
            for (unsigned i = 0; i < query.columnCount(); ++i) {
                row += '|';
                if (query.columnName(i) == "M_PRICE") {
                    char digits[32];
                    const auto end = std::to_chars(digits, digits + sizeof digits, query.columnAsDouble(i),
                                                   std::chars_format::general, 17);
                    row.append(digits, end.ptr);
                } else {
                    row += query.columnAsString(i);
                }
            }
            rows.push_back(row);
        }
    }
    return rows;
}

}  // namespace test_support
