/*
 * Checks that the demo data is varied enough to try a price update on. One query, on a session
 * connected with the fixture's parameters, first compares a table of counts with their minimums,
 * then walks the prices of three tables and checks their decimals.
 */
#include <gtest/gtest.h>

#include <string>

#include "firebird/DatabaseSession.h"
#include "firebird/Query.h"
#include "support/TempDatabase.h"

namespace {

using test_support::TempDatabase;
using firebird::DatabaseSession;
using firebird::Query;

// The demo rows load through the fixture and give the program user the
// variety an update pass needs.
TEST(SessionTestDemoDatabase, DemoRowsAreReadableByTheProgramUser)
{
    TempDatabase db(TempDatabase::Contents::SchemaAndDemoData);
    DatabaseSession session;
    session.connect(db.connectionParams());
    Query query(session);

    struct Case {
        const char* select;
        double minimum;  // the count must be at least this
    };
    // Lower bounds, so demo rows may be added without touching this table. SUBSTRING counts from
    // 1: FROM 8 FOR 1 is the eighth character.
    const Case cases[] = {
        {"SELECT COUNT(*) FROM MAS_DEPARTMENT WHERE M_Price > 0", 24},
        {"SELECT COUNT(*) FROM MAS_PLU WHERE M_Price > 0", 200},
        {"SELECT COUNT(*) FROM MAS_SCAN_PLU WHERE M_Price > 0", 200},
        {"SELECT COUNT(DISTINCT SUBSTRING(M_PROGRAM FROM 8 FOR 1)) FROM MAS_PLU", 4},
        {"SELECT COUNT(DISTINCT SUBSTRING(M_PROGRAM FROM 13 FOR 1)) FROM MAS_DEPARTMENT", 4},
        {"SELECT COUNT(*) FROM MAS_SCAN_PLU WHERE SUBSTRING(M_PROGRAM FROM 2 FOR 1) = '0'", 50},
        {"SELECT COUNT(*) FROM MAS_SCAN_PLU WHERE SUBSTRING(M_PROGRAM FROM 2 FOR 1) <> '0'", 50},
        {"SELECT COUNT(*) FROM MAS_SCAN_PLU WHERE M_DEPARTMENT STARTING WITH '0'", 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        query.openSelect(c.select);
        EXPECT_GE(query.fieldAsDouble("COUNT"), c.minimum);
    }

    query.openSelect("SELECT M_Price FROM MAS_PLU UNION ALL SELECT M_Price FROM MAS_SCAN_PLU "
                     "UNION ALL SELECT M_Price FROM MAS_DEPARTMENT");
    for (; !query.eof(); query.next()) {
        const std::string price = query.fieldAsString("M_Price");
        const auto point = price.find('.');
        // The difference includes the point itself: "10.65" gives 5 - 2 = 3 and passes, "10.655"
        // gives 4 and fails. A price without a point passes too.
        EXPECT_TRUE(point == std::string::npos || price.size() - point <= 3) << price;
    }
}

}  // namespace
