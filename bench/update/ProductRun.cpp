#include "TimedPass.h"
#include "Variants.h"

#include "firebird/Query.h"

namespace update_bench {

RunResult runProduct(const firebird::ConnectionParams& database)
{
    firebird::DatabaseSession session;
    session.connect(database);
    const RunResult result = runTimedPass(session);
    session.disconnect();
    return result;
}

RunResult runProductAfterMassChange(const firebird::ConnectionParams& database)
{
    firebird::DatabaseSession session, other;
    session.connect(database);
    other.connect(database);
    // Every price the pass will change, and more, changed and committed by
    // another program between the pass's read and its writing: each row is
    // read again and repriced from its new price.
    const RunResult result = runTimedPass(session, [&] {
        firebird::Query change(other);
        other.startTransaction();
        change.runStatement("UPDATE MAS_DEPARTMENT SET M_Price = M_Price + 0.05 WHERE M_Price > 0");
        change.runStatement("UPDATE MAS_PLU SET M_Price = M_Price + 0.05 WHERE M_Price > 0");
        change.runStatement("UPDATE MAS_SCAN_PLU SET M_Price = M_Price + 0.05 WHERE M_Price > 0");
        other.commit();
    });
    other.disconnect();
    session.disconnect();
    return result;
}

}  // namespace update_bench
