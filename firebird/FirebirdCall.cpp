/*
 * Reaches the Firebird client's root interfaces, turns its status vectors into DatabaseError, and
 * ends client objects for the session, queries and statements. Status suits calls whose failure
 * must travel on as an exception, while QuietStatus keeps the failure for the ending helpers to
 * test. Those helpers take the pointer by reference and skip null, so cleanup code may call them
 * for objects that were never created.
 */
#include "firebird/FirebirdCall.h"

#include "platform/FirebirdClient.h"

namespace firebird::fb {

Firebird::IMaster* master()
{
    // Found at run time (fbclient.dll on Windows needs no import library); a
    // missing client throws its message, and the next call looks again.
    static Firebird::IMaster* const instance =
        static_cast<Firebird::IMaster*>(platform::firebirdMasterEntry()());
    return instance;
}

Firebird::IUtil* util()
{
    static Firebird::IUtil* const instance = master()->getUtilInterface();
    return instance;
}

std::string messageOf(Firebird::IStatus* status)
{
    char buffer[4096];
    const unsigned length = util()->formatStatus(buffer, sizeof buffer, status);
    std::string text(buffer, length < sizeof buffer ? length : sizeof buffer - 1);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (text.empty())
        text = "Unknown database error";
    return text;
}

DatabaseError toDatabaseError(const Firebird::FbException& failure)
{
    std::vector<long> codes;
    const intptr_t* vector = failure.getStatus()->getErrors();
    // The vector gds, code, cstring, length, address, end is visited at slots 0, 2 and 5. Stepping
    // by whole arguments matters because a value slot may hold 0, which would pass for
    // isc_arg_end.
    while (vector && *vector != isc_arg_end) {
        if (vector[0] == isc_arg_gds) codes.push_back(static_cast<long>(vector[1]));
        // Every argument but a string with its length takes two slots.
        vector += vector[0] == isc_arg_cstring ? 3 : 2;
    }
    return DatabaseError(messageOf(failure.getStatus()), std::move(codes));
}

// raw_ is declared before wrapper_, so the wrapper receives an initialised pointer.
Status::Status() : raw_(master()->getStatus()), wrapper_(raw_) {}

Status::~Status() { raw_->dispose(); }

QuietStatus::QuietStatus() : raw_(master()->getStatus()), wrapper_(raw_) {}

QuietStatus::~QuietStatus() { raw_->dispose(); }

bool QuietStatus::failed() const
{
    // Warnings alone do not count as failure, since only the error bit is tested.
    return (raw_->getState() & Firebird::IStatus::STATE_ERRORS) != 0;
}

void freeStatement(Firebird::IStatement*& statement)
{
    if (!statement)
        return;
    QuietStatus status;
    statement->free(status.wrapper());
    // A successful free has already given up the reference, so releasing after it would be one
    // release too many.
    if (status.failed())
        statement->release();
    statement = nullptr;
}

void closeResultSet(Firebird::IResultSet*& resultSet)
{
    if (!resultSet)
        return;
    QuietStatus status;
    resultSet->close(status.wrapper());
    if (status.failed())
        resultSet->release();
    resultSet = nullptr;
}

void rollbackTransaction(Firebird::ITransaction*& transaction)
{
    if (!transaction)
        return;
    QuietStatus status;
    transaction->rollback(status.wrapper());
    if (status.failed())
        transaction->release();
    transaction = nullptr;
}

void commitTransaction(Firebird::ITransaction*& transaction)
{
    if (!transaction)
        return;
    Status status;
    try {
        transaction->commit(status.wrapper());
        // Reached only when commit did not throw, which is what keeps the pointer usable for a
        // rollback.
        transaction = nullptr;
    } catch (const Firebird::FbException& e) {
        throw toDatabaseError(e);
    }
}

void releaseMetadata(Firebird::IMessageMetadata*& metadata)
{
    if (metadata)
        metadata->release();
    metadata = nullptr;
}

}  // namespace firebird::fb
