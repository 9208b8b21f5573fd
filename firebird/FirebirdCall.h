#pragma once
// Internal helpers shared by the session, queries and prepared statements:
// access to the client library and conversion of its failures.

#include <firebird/Interface.h>

#include <string>

#include "firebird/CallWatch.h"
#include "firebird/DatabaseSession.h"

namespace firebird::fb {

Firebird::IMaster* master();
Firebird::IUtil* util();

// The engine's own message for a failed status, lines joined by '\n',
// without a trailing line break.
std::string messageOf(Firebird::IStatus* status);

DatabaseError toDatabaseError(const Firebird::FbException& failure);

// The client's status wrappers, each noting its calls in the calling
// thread's CallWatch: the client's C++ interface calls clearException right
// before every call and checkException right after it returns. Pass them on
// as their own type (auto): through a plain ThrowStatusWrapper* the calls go
// unnoted.
template <class Wrapper>
class Watched : public Wrapper {
public:
    using Wrapper::Wrapper;
    static void clearException(Watched* status)
    {
        CallWatch::ofThisThread().enter();
        status->Wrapper::clearException();
    }
    static void checkException(Watched* status)
    {
        CallWatch::ofThisThread().leave();
        Wrapper::checkException(status);
    }
};

using WatchedThrowWrapper = Watched<Firebird::ThrowStatusWrapper>;
using WatchedCheckWrapper = Watched<Firebird::CheckStatusWrapper>;

// One reusable status object; calls made through wrapper() throw
// Firebird::FbException on failure.
class Status {
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    WatchedThrowWrapper* wrapper() { return &wrapper_; }

private:
    Firebird::IStatus* raw_;
    WatchedThrowWrapper wrapper_;
};

// Status for cleanup paths, where a failure can only be ignored.
class QuietStatus {
public:
    QuietStatus();
    ~QuietStatus();
    QuietStatus(const QuietStatus&) = delete;
    QuietStatus& operator=(const QuietStatus&) = delete;

    WatchedCheckWrapper* wrapper() { return &wrapper_; }
    bool failed() const;

private:
    Firebird::IStatus* raw_;
    WatchedCheckWrapper wrapper_;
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
