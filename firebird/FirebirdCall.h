#pragma once
// Internal helpers shared by the session, queries and prepared statements:
// access to the client library and conversion of its failures.

#include <firebird/Interface.h>

#include <string>

#include "firebird/DatabaseSession.h"

namespace firebird::fb {

Firebird::IMaster* master();
Firebird::IUtil* util();

// The engine's own message for a failed status, lines joined by '\n',
// without a trailing line break.
std::string messageOf(Firebird::IStatus* status);

DatabaseError toDatabaseError(const Firebird::FbException& failure);

// One reusable status object; calls made through wrapper() throw
// Firebird::FbException on failure.
class Status {
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    Firebird::ThrowStatusWrapper* wrapper() { return &wrapper_; }

private:
    Firebird::IStatus* raw_;
    Firebird::ThrowStatusWrapper wrapper_;
};

// Status for cleanup paths, where a failure can only be ignored.
class QuietStatus {
public:
    QuietStatus();
    ~QuietStatus();
    QuietStatus(const QuietStatus&) = delete;
    QuietStatus& operator=(const QuietStatus&) = delete;

    Firebird::CheckStatusWrapper* wrapper() { return &wrapper_; }
    bool failed() const;

private:
    Firebird::IStatus* raw_;
    Firebird::CheckStatusWrapper wrapper_;
};

// Ending calls (free, close, rollback, detach) release the object only when
// they succeed; these release it either way and null the pointer.
void freeStatement(Firebird::IStatement*& statement);
void closeResultSet(Firebird::IResultSet*& resultSet);
void rollbackTransaction(Firebird::ITransaction*& transaction);
void releaseMetadata(Firebird::IMessageMetadata*& metadata);

// Commits and clears the pointer; on failure throws DatabaseError and leaves
// the transaction open, for the caller to roll back.
void commitTransaction(Firebird::ITransaction*& transaction);

}  // namespace firebird::fb
