#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "firebird/SessionResource.h"

namespace Firebird {
class IAttachment;
class ITransaction;
}  // namespace Firebird

namespace platform {
class LinkRelay;
}

namespace firebird {

struct ConnectionParams {
    std::string userName;
    std::string password;
    // A database file path (opened in-process, or through a local server
    // that already holds it), or "host:path" for a server; used as given.
    std::string serverName;
    // The longest the whole attach to a server may take: reaching it, the
    // login's exchanges and the wire encryption's set-up; 0 sets no limit.
    int connectTimeoutSeconds = 0;
    // Client settings for this connection alone, firebird.conf lines such
    // as "RemoteServicePort = 3051"; usually empty.
    std::string config = {};
};

// A failure reported by the database engine; what() is the engine's own
// message text (several lines joined by '\n'), codes() its error codes.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const std::string& message, std::vector<long> codes = {})
        : std::runtime_error(message), codes_(std::move(codes))
    {
    }
    const std::vector<long>& codes() const { return codes_; }
    // Another transaction held the row: it still does (the wait ran out), or it
    // let go after this statement began waiting. Either way the statement
    // changed nothing and the transaction is still usable.
    bool isLockConflict() const;
    // The same for one engine error code (as PSQL's GDSCODE gives it).
    static bool isLockConflictCode(long code);
    bool hasCode(long code) const;
    // The connection went away (a network failure, an abort, a shutdown).
    bool isConnectionLost() const;

private:
    std::vector<long> codes_;
};

// The server named by a "host[/port]:path" could not be reached: no such
// host, nothing listening on the port, no route. what() names the host and
// the port, and the system's reason.
class ServerUnreachable : public DatabaseError {
public:
    ServerUnreachable(const std::string& message, std::string host, std::string port, bool nameNotFound,
                      std::vector<long> codes)
        : DatabaseError(message, std::move(codes)), host_(std::move(host)), port_(std::move(port)),
          nameNotFound_(nameNotFound)
    {
    }
    const std::string& host() const { return host_; }
    const std::string& port() const { return port_; }
    // The host's name could not be looked up: no server was asked at all.
    bool nameNotFound() const { return nameNotFound_; }

private:
    std::string host_, port_;
    bool nameNotFound_;
};

// The server that holds the database refused the user name or password.
// what() says so with the server's own words; the caller knows where the
// login is set and adds that.
class LoginRefused : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

struct TransactionOptions {
    // Snapshot isolation when true, read committed otherwise.
    bool snapshot = true;
    // How long a statement waits for a row locked by another transaction
    // before it fails with the engine's lock-conflict message.
    int lockTimeoutSeconds = 10;
    // Reads only: takes no row and writes nothing.
    bool readOnly = false;
};

class Query;
class PreparedStatement;

// The database session used for the back-office file: one connection with
// dialect 3 and character set NONE, so text bytes pass unchanged.
//
// Without an explicit transaction every select and statement runs in a
// read-committed transaction of its own that is committed at once
// (autocommit). While an explicit transaction is open, every Query and
// PreparedStatement of the session runs in it.
class DatabaseSession {
public:
    DatabaseSession();
    ~DatabaseSession();
    DatabaseSession(const DatabaseSession&) = delete;
    DatabaseSession& operator=(const DatabaseSession&) = delete;

    // Disconnects first, then attaches with the given user name and password.
    // Throws DatabaseError with the engine's message on failure, LoginRefused
    // when the server holding the database refused the login. A plain path
    // whose file a local server holds (tills attached) is opened through that
    // server; when it refuses the login, its answer is what the caller sees,
    // not the in-process engine's "Database already opened with engine
    // instance". A server named by "host[/port]:path" is reached through a
    // relay of this process (platform/LinkRelay.h), so that the attach can be
    // cut off at any moment: by connectTimeoutSeconds, or by
    // abortConnection(); ServerUnreachable when it cannot be reached.
    void connect(const ConnectionParams& params);
    // Ends every open result, rolls back an explicit transaction still open
    // and detaches; does nothing when not connected.
    void disconnect();
    bool connected() const { return attachment_ != nullptr; }

    // From any thread: closes the connection from this side at once, for a
    // server that answers nothing (see CallWatch.h) or a stop; an attach to a
    // server still under way is cut off the same way. A call waiting
    // for the server returns with the client's error, every later call fails,
    // and the server rolls back what was not committed. A commit under way is
    // left to finish unless `evenDuringCommit`: aborted there, nobody knows
    // whether it committed. Returns whether the connection was aborted.
    // `why` is the reason the caller cut it ("interrupted"), for whoever
    // then records the failure in its place: cutReason().
    bool abortConnection(bool evenDuringCommit = false, const std::string& why = {});
    // abortConnection() ended this connection.
    bool aborted() const { return aborted_; }
    // Why abortConnection() ended this connection; empty when it did not, or
    // was given no reason.
    std::string cutReason() const;
    // A commit has been sent and has not returned yet.
    bool commitUnderWay() const { return committing_; }
    // The last commit failed in a way that says nothing about the server:
    // aborted under way, or the connection lost. It may have committed; only
    // the database can tell, once it can be reached.
    bool commitOutcomeUnknown() const { return commitOutcomeUnknown_; }
    // True when the connection goes to a server over the network (each call
    // a round trip), false when the engine runs in this process. Asked from
    // the engine once per connection.
    bool throughServer();
    // The shortest of a few round trips to the server, in seconds; 0 in
    // process. Measured once per connection.
    double roundTripSeconds();

    // Rows of the table with this relation id that this connection has
    // updated since it was made (the engine's own count; rows whose update
    // was later undone still count).
    std::uint64_t updatesOf(int relationId);

    void startTransaction(const TransactionOptions& options = {});
    // Both do nothing when no explicit transaction is open.
    void commit();
    void rollback();
    bool inTransaction() const { return transaction_ != nullptr; }

private:
    friend class Query;
    friend class PreparedStatement;
    friend class StatementTransaction;

    // One attach with `config` as the connection's own settings; a failure
    // is thrown as DatabaseError, or as LoginRefused. When `inProcessFailure`
    // is given, any other failure throws that instead.
    Firebird::IAttachment* attachWith(const ConnectionParams& params, const std::string& path,
                                      const std::string& config, const DatabaseError* inProcessFailure = nullptr);
    // Starts the relay to the server of a "host[/port]:path" and waits until
    // it reached the server; returns the name to attach to, through it.
    std::string relayToServer(const ConnectionParams& params);
    void dropRelay();
    void attach(detail::SessionResource* resource);
    void detach(detail::SessionResource* resource);
    void requireConnected() const;
    void endTransaction(bool commitIt);
    // Starts a read-committed transaction for a single statement.
    Firebird::ITransaction* startAutocommitTransaction();

    Firebird::IAttachment* attachment_ = nullptr;
    Firebird::ITransaction* transaction_ = nullptr;
    // A reference of its own to the attachment, so that another thread can
    // abort it however far a disconnect has come; guarded by abortMutex_.
    Firebird::IAttachment* abortHandle_ = nullptr;
    // The relay to a server, while connected to one; guarded by abortMutex_.
    std::unique_ptr<platform::LinkRelay> relay_;
    mutable std::mutex abortMutex_;
    std::atomic<bool> aborted_{false};
    std::string cutReason_;  // guarded by abortMutex_
    std::atomic<bool> committing_{false};
    bool commitOutcomeUnknown_ = false;
    std::vector<detail::SessionResource*> resources_;
    std::vector<unsigned char> autocommitTpb_;
    std::optional<bool> throughServer_;
    std::optional<double> roundTrip_;
};

}  // namespace firebird
