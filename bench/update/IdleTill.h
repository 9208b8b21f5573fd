#pragma once
// A till attached to the back office while the pass runs: a second
// attachment through the server, idle, with a snapshot transaction that has
// read some PLUs and stays open. It keeps the server holding the file, and
// its open transaction keeps the engine from cleaning up the versions the
// pass leaves behind, as a till's does on the night.
#include "firebird/DatabaseSession.h"
#include "firebird/Query.h"

namespace update_bench {

class IdleTill {
public:
    explicit IdleTill(const firebird::ConnectionParams& database);
    // Rolls back and detaches.
    ~IdleTill();
    IdleTill(const IdleTill&) = delete;
    IdleTill& operator=(const IdleTill&) = delete;

private:
    firebird::DatabaseSession session_;
    firebird::Query itemList_;
};

}  // namespace update_bench
