#pragma once

namespace firebird::detail {

// Something that holds engine objects of a session (a query or a prepared
// statement). The session tells it when those objects must go, so that a
// disconnect or the session's destruction never leaves dangling handles.
class SessionResource {
public:
    // The explicit transaction is about to end: end cursors running in it.
    virtual void transactionEnding() = 0;
    // The connection is about to end: release every engine object.
    virtual void connectionEnding() = 0;
    // The session object itself is going away: forget it.
    virtual void sessionDestroyed() = 0;

protected:
    ~SessionResource() = default;
};

}  // namespace firebird::detail
