#pragma once
// Shared by the tests that run through a private server: which way a
// connection went, and the engine's answer to a refused login.
#include <string>

#include "firebird/DatabaseSession.h"
#include "firebird/Query.h"

namespace server_test {

// How the session reached the engine: "TCPv4" through a server on
// 127.0.0.1, empty when the engine runs in this process.
inline std::string connectionProtocol(firebird::DatabaseSession& session)
{
    firebird::Query query(session);
    query.openSelect("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    return query.fieldAsString("MON$REMOTE_PROTOCOL");
}

// What the engine says to a user name and password it does not accept.
inline constexpr const char* kLoginFailure =
    "Your user name and password are not defined. Ask your database administrator to set up a Firebird login.";

}  // namespace server_test
