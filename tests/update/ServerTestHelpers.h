#pragma once
// Shared by the tests that run through a private server: reading the three
// back-office tables whole, to compare what two connections (through the
// server, in-process) see or leave behind, and checking which way a
// connection went.
#include <charconv>
#include <string>
#include <vector>

#include "update/DatabaseSession.h"
#include "update/Query.h"
#include "update/UpdatePass.h"

namespace server_test {

// Every row of the three tables in key order, every column as text, M_Price
// with 17 significant digits: equal texts are the same double, to the bit.
inline std::vector<std::string> everyRow(update::DatabaseSession& session)
{
    std::vector<std::string> rows;
    update::Query query(session);
    for (const char* table : update::passTables) {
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

// How the session reached the engine: "TCPv4" through a server on
// 127.0.0.1, empty when the engine runs in this process.
inline std::string connectionProtocol(update::DatabaseSession& session)
{
    update::Query query(session);
    query.openSelect("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    return query.fieldAsString("MON$REMOTE_PROTOCOL");
}

// What the engine says to a user name and password it does not accept.
inline constexpr const char* kLoginFailure =
    "Your user name and password are not defined. Ask your database administrator to set up a Firebird login.";

}  // namespace server_test
