#pragma once
// Rows held by other connections through a server, to make a moment of a
// running pass certain: a till holds a row the pass must change, so the pass
// cannot commit; a probe sees when the pass holds a row it has written.
#include <chrono>
#include <string>
#include <thread>

#include "firebird/DatabaseSession.h"
#include "firebird/Query.h"
#include "update/UpdatePass.h"

namespace cli_test {

// Demo rows of tax code 1 that a 6 % -> 7 % pass changes: the first
// department it writes, and a scanned PLU of the last table.
inline constexpr const char* kFirstDepartmentRow =
    "UPDATE MAS_DEPARTMENT SET M_NAME = M_NAME WHERE M_MENUCODE = '01' AND M_CODE = '4'";
inline constexpr const char* kLastTableRow =
    "UPDATE MAS_SCAN_PLU SET M_NAME = 'ON SALE' WHERE M_MENUCODE = '01' AND M_CODE = '9556000000003'";

// A till in the middle of a sale: it has changed a row and not committed.
class HoldingTill {
public:
    HoldingTill(const firebird::ConnectionParams& database, const std::string& update)
    {
        session_.connect(database);
        session_.startTransaction({false, 1});
        firebird::Query(session_).runStatement(update);
    }
    void release() { session_.rollback(); }

private:
    firebird::DatabaseSession session_;
};

// Waits until another connection holds the row `update` touches (true), or
// `patience` runs out. Each look holds the row for a moment only.
inline bool waitUntilHeld(const firebird::ConnectionParams& database, const std::string& update,
                          std::chrono::seconds patience = std::chrono::seconds(60))
{
    firebird::DatabaseSession probe;
    probe.connect(database);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        probe.startTransaction({false, 1});
        try {
            firebird::Query(probe).runStatement(update);
        } catch (const firebird::DatabaseError& e) {
            probe.rollback();
            if (e.isLockConflict()) return true;
            throw;
        }
        probe.rollback();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace cli_test
