#pragma once

#include "firebird/DatabaseSession.h"

namespace Firebird {
class ITransaction;
}

namespace firebird {

// The transaction one statement runs in: the session's explicit transaction
// when one is open, otherwise a transaction of the statement's own that
// commit() ends (autocommit) and the destructor rolls back if commit() was
// never reached.
class StatementTransaction {
public:
    explicit StatementTransaction(DatabaseSession& session);
    ~StatementTransaction();
    StatementTransaction(const StatementTransaction&) = delete;
    StatementTransaction& operator=(const StatementTransaction&) = delete;

    Firebird::ITransaction* get() const { return transaction_; }
    bool ownsTransaction() const { return owned_; }
    void commit();
    // Hands the statement's own transaction to the caller (null for the
    // explicit one), which then ends it.
    Firebird::ITransaction* takeOwned();

private:
    Firebird::ITransaction* transaction_ = nullptr;
    bool owned_ = false;
};

}  // namespace firebird
