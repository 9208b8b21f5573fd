/*
 * Connects a session, hands it with one query to runTimedPass, and disconnects once the result is
 * in.
 */
#include "TimedPass.h"
#include "Variants.h"

namespace update_bench {

RunResult runProduct(const firebird::ConnectionParams& database)
{
    firebird::DatabaseSession session;
    firebird::Query qryTemp(session);
    session.connect(database);
    const RunResult result = runTimedPass(session, qryTemp);
    session.disconnect();
    return result;
}

}  // namespace update_bench
