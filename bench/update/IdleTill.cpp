#include "IdleTill.h"

namespace update_bench {

IdleTill::IdleTill(const firebird::ConnectionParams& database) : itemList_(session_)
{
    session_.connect(database);
    session_.startTransaction();  // snapshot, as a till reads its item list
    itemList_.openSelect("SELECT FIRST 100 M_MENUCODE, M_CODE, M_NAME, M_Price FROM MAS_PLU");
}

IdleTill::~IdleTill()
{
    try {
        itemList_.close();
        session_.disconnect();  // rolls the open transaction back
    } catch (...) {
        // The server going away first is no reason to stop the benchmark.
    }
}

}  // namespace update_bench
