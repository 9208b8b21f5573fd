/*
 * Opens, cuts off and closes one Firebird connection and runs the transactions on it. A plain path
 * goes straight to the client library, while a remote name is first reached through a relay in
 * this process, so that a stalled attach can be cut from this side. The attachment is held twice:
 * attachment_ serves the session's own calls, and abortHandle_, guarded by abortMutex_, serves a
 * thread that aborts. Registered resources are told before their transaction or connection ends,
 * while the engine objects they use still exist. A statement borrows the session's explicit
 * transaction when one is open, and otherwise starts and owns one through StatementTransaction.
 */
#include "firebird/DatabaseSession.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "firebird/DatabaseAddress.h"
#include "firebird/FirebirdCall.h"
#include "firebird/Query.h"
#include "firebird/StatementTransaction.h"
#include "platform/LinkRelay.h"
#include "platform/SystemError.h"

namespace firebird {
namespace {

constexpr int kDialect = 3;
// Where a connection string names no port.
constexpr const char* kDefaultPort = "3050";

// The lock wait has a bound in both isolation modes: the wait tag is paired with a timeout of at
// least 1 second, so 0 or -5 becomes 1 while 10 stays 10.
std::vector<unsigned char> buildTpb(Firebird::ThrowStatusWrapper* status, bool snapshot,
                                    int lockTimeoutSeconds, bool readOnly)
{
    Firebird::IXpbBuilder* tpb =
        fb::util()->getXpbBuilder(status, Firebird::IXpbBuilder::TPB, nullptr, 0);
    // The guard disposes of the builder when an insert throws as well. The returned vector copies
    // the bytes before the guard runs, so nothing points into the builder afterwards.
    std::unique_ptr<Firebird::IXpbBuilder, void (*)(Firebird::IXpbBuilder*)> guard(
        tpb, [](Firebird::IXpbBuilder* b) { b->dispose(); });
    tpb->insertTag(status, readOnly ? isc_tpb_read : isc_tpb_write);
    if (snapshot) {
        tpb->insertTag(status, isc_tpb_concurrency);
    } else {
        tpb->insertTag(status, isc_tpb_read_committed);
        // With record versions a reader gets the last committed version of a row that another
        // transaction is changing, instead of having to wait for that transaction.
        tpb->insertTag(status, isc_tpb_rec_version);
    }
    tpb->insertTag(status, isc_tpb_wait);
    tpb->insertInt(status, isc_tpb_lock_timeout, std::max(lockTimeoutSeconds, 1));
    const unsigned char* bytes = tpb->getBuffer(status);
    return {bytes, bytes + tpb->getBufferLength(status)};
}

// The caller owns the transaction returned. Engine failures leave here as DatabaseError, so
// callers need not know the client's exception type.
Firebird::ITransaction* startWith(Firebird::IAttachment* attachment,
                                  const std::vector<unsigned char>& tpb)
{
    fb::Status status;
    try {
        return attachment->startTransaction(status.wrapper(), static_cast<unsigned>(tpb.size()),
                                            tpb.data());
    } catch (const Firebird::FbException& e) {
        throw fb::toDatabaseError(e);
    }
}

}  // namespace

bool DatabaseError::isConnectionLost() const
{
    // The whole list is searched, because the engine may report a lost connection behind a more
    // general code. An error made without codes, such as "Database is not connected", gives false.
    for (const long code : codes_)
        if (code == isc_network_error || code == isc_net_read_err || code == isc_net_write_err ||
            code == isc_att_shutdown || code == isc_shutdown)
            return true;
    return false;
}

bool DatabaseError::isLockConflict() const
{
    return std::any_of(codes_.begin(), codes_.end(), isLockConflictCode);
}

bool DatabaseError::isLockConflictCode(long code)
{
    return code == isc_update_conflict || code == isc_deadlock || code == isc_lock_conflict ||
           code == isc_lock_timeout;
}

bool DatabaseError::hasCode(long code) const
{
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

DatabaseSession::DatabaseSession() = default;

DatabaseSession::~DatabaseSession()
{
    // Disconnecting comes first, so that the resources hear connectionEnding() while the session
    // is still whole, and only then sessionDestroyed().
    disconnect();
    for (detail::SessionResource* resource : resources_)
        resource->sessionDestroyed();
}

void DatabaseSession::connect(const ConnectionParams& params)
{
    disconnect();
    fb::master();  // a missing client is told as such, before any server is reached
    try {
        const bool remote = parseDatabaseAddress(params.serverName).remote();
        const std::string path = remote ? relayToServer(params) : params.serverName;
        try {
            attachment_ = attachWith(params, path, params.config);
        } catch (const DatabaseError& failure) {
            if (remote || !failure.hasCode(isc_already_opened)) throw;
            // A local server holds the file, so its engine and ours cannot share
            // it: ask that server alone, whose answer (a refused login, say) is
            // the one that tells the operator what to do.
            attachment_ = attachWith(params, path, "Providers = Loopback\n" + params.config, &failure);
        }
    } catch (...) {
        // disconnect() returns early without an attachment, so a relay left by a failed attach has
        // to be dropped here.
        dropRelay();
        throw;
    }
    std::lock_guard lock(abortMutex_);
    // There is a relay only for a remote server. Its deadline must be lifted once attached, or the
    // relay would cut the working connection when the connect timeout ran out.
    if (relay_) {
        relay_->cutAt(platform::LinkRelay::Clock::time_point::max());  // attached in time
        relay_->stopAccepting();
    }
    // The second reference belongs to abortHandle_, and disconnect() releases it separately. Once
    // the handle is set, abortConnection() cancels through the attachment instead of cutting the
    // relay.
    attachment_->addRef();
    abortHandle_ = attachment_;
    aborted_ = false;
    cutReason_.clear();
}

std::string DatabaseSession::relayToServer(const ConnectionParams& params)
{
    using Clock = platform::LinkRelay::Clock;
    const DatabaseAddress address = parseDatabaseAddress(params.serverName);
    const std::string port = address.port.empty() ? kDefaultPort : address.port;
    const std::string server = "host \"" + address.host + "\" port " + port;
    // The latest time point stands for "no limit", so the waiting and cutting below need no
    // separate case for a timeout of 0.
    const Clock::time_point deadline = params.connectTimeoutSeconds > 0
                                           ? Clock::now() + std::chrono::seconds(params.connectTimeoutSeconds)
                                           : Clock::time_point::max();
    platform::LinkRelay* relay;
    try {
        auto made = std::make_unique<platform::LinkRelay>(address.host, port);
        // The plain pointer stays valid after the move into relay_, since the relay itself does
        // not move. It lets the wait below run without abortMutex_, which abortConnection() needs
        // in order to cut that very wait short.
        relay = made.get();
        relay->cutAt(deadline);  // however far the attach has come by then
        std::lock_guard lock(abortMutex_);
        relay_ = std::move(made);
        aborted_ = false;
        cutReason_.clear();
    } catch (const platform::SystemError& e) {
        throw DatabaseError("Unable to open a connection to " + server + ": " + e.what(), {isc_network_error});
    }
    // Every state but Reached throws with isc_network_error, so isConnectionLost() is true for
    // each of these failures. The relay is still in relay_ at that point, and connect() drops it.
    switch (relay->waitReached(deadline)) {
    case platform::LinkRelay::State::Reached: break;
    case platform::LinkRelay::State::Failed: {
        const platform::net::ConnectFailure failure = relay->failure();
        throw ServerUnreachable("Unable to complete network request to " + server + ": " + failure.why, address.host,
                                port, failure.nameNotFound, {isc_network_error});
    }
    case platform::LinkRelay::State::Cut:
        throw DatabaseError("The connection to " + server + " was cut off", {isc_network_error});
    case platform::LinkRelay::State::Reaching:
        throw DatabaseError("No reply from " + server + " within " + std::to_string(params.connectTimeoutSeconds) +
                                " s",
                            {isc_network_error});
    }
    // The client attaches to the relay's local port and the real server sees the relay. For
    // "srv/3051:shop.fdb" and a relay listening on port 49152, the name keeps the path shop.fdb
    // but carries the loopback address and port 49152.
    return "127.0.0.1/" + std::to_string(relay->port()) + ":" + address.path;
}

void DatabaseSession::dropRelay()
{
    std::unique_ptr<platform::LinkRelay> relay;
    {
        std::lock_guard lock(abortMutex_);
        // Emptying relay_ under the lock means abortConnection() finds either a live relay or
        // none, and it need not wait while the relay shuts down.
        relay = std::move(relay_);
    }
    relay.reset();  // its threads end with the link, outside the lock
}

Firebird::IAttachment* DatabaseSession::attachWith(const ConnectionParams& params, const std::string& path,
                                                   const std::string& config, const DatabaseError* inProcessFailure)
{
    fb::Status status;
    // Declared outside the try block so that the handler can dispose of the builder, and null
    // until it is made, since an earlier call may be the one that throws.
    Firebird::IXpbBuilder* dpb = nullptr;
    try {
        // Built on the first attach and kept for later ones: read committed, writable, with the
        // default lock timeout. startAutocommitTransaction() relies on it being filled whenever
        // there is an attachment.
        if (autocommitTpb_.empty())
            autocommitTpb_ = buildTpb(status.wrapper(), false, TransactionOptions{}.lockTimeoutSeconds, false);
        dpb = fb::util()->getXpbBuilder(status.wrapper(), Firebird::IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(status.wrapper(), isc_dpb_user_name, params.userName.c_str());
        dpb->insertString(status.wrapper(), isc_dpb_password, params.password.c_str());
        dpb->insertInt(status.wrapper(), isc_dpb_sql_dialect, kDialect);
        dpb->insertString(status.wrapper(), isc_dpb_lc_ctype, "NONE");
        if (params.connectTimeoutSeconds > 0)
            dpb->insertInt(status.wrapper(), isc_dpb_connect_timeout, params.connectTimeoutSeconds);
        if (!config.empty()) dpb->insertString(status.wrapper(), isc_dpb_config, config.c_str());
        Firebird::IProvider* dispatcher = fb::master()->getDispatcher();
        // A file's path is used as given: the caller joins folder and file with
        // the platform's separator, exactly as validation checked them.
        Firebird::IAttachment* attachment = nullptr;
        // The dispatcher is released on both ways out; the rethrown failure is then turned into a
        // DatabaseError by the outer handler.
        try {
            attachment = dispatcher->attachDatabase(status.wrapper(), path.c_str(),
                                                    dpb->getBufferLength(status.wrapper()),
                                                    dpb->getBuffer(status.wrapper()));
        } catch (...) {
            dispatcher->release();
            throw;
        }
        dispatcher->release();
        dpb->dispose();
        return attachment;
    } catch (const Firebird::FbException& e) {
        if (dpb)
            dpb->dispose();
        DatabaseError failure = fb::toDatabaseError(e);
        // Asked only because the engine's lock holds the file: whether this
        // machine's server is the one that holds it, nobody can tell.
        const std::string held = inProcessFailure ? params.serverName +
                                                        " is open in another program on this machine: the engine's "
                                                        "lock holds it (" +
                                                        inProcessFailure->what() + ")"
                                                  : std::string();
        // The login is checked before inProcessFailure, because a refusal shows that the local
        // server did answer. Any other failure of the second attach gives way to the first one,
        // whose codes are passed on, so the caller still finds isc_already_opened among them.
        if (failure.hasCode(isc_login))
            throw LoginRefused((inProcessFailure ? held + "; the Firebird server of this machine, asked instead,"
                                                 : "The Firebird server holding " + params.serverName) +
                                   " refused the login of user " + params.userName + ": " + failure.what(),
                               failure.codes());
        // The local server could not be asked (none runs): the file is held by
        // some other program on this machine, as the first answer said.
        if (inProcessFailure)
            throw DatabaseError(held + ", and no Firebird server here holds it for others to share; close that "
                                       "program and try again",
                                inProcessFailure->codes());
        throw failure;
    }
}

bool DatabaseSession::throughServer()
{
    if (!throughServer_) {
        Query query(*this);
        query.openSelect("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
        // The engine leaves the protocol column null for an attachment within this process, so a
        // value there means a server. The answer holds until disconnect() resets it.
        throughServer_ = !query.eof() && !query.columnIsNull(0);
    }
    return *throughServer_;
}

std::uint64_t DatabaseSession::updatesOf(int relationId)
{
    requireConnected();
    // Per table updated: its relation id (2 bytes) and its count (4 bytes).
    const unsigned char items[] = {isc_info_update_count, isc_info_end};
    std::vector<unsigned char> answer(1024);
    fb::Status status;
    for (;;) {
        try {
            attachment_->getInfo(status.wrapper(), sizeof items, items, static_cast<unsigned>(answer.size()),
                                 answer.data());
        } catch (const Firebird::FbException& e) {
            throw fb::toDatabaseError(e);
        }
        // A truncated answer is asked for again with four times the room, 1024 bytes and then
        // 4096, until it fits.
        if (answer[0] != isc_info_truncated) break;
        answer.resize(answer.size() * 4);
    }
    // The engine's info numbers are little-endian whatever the machine.
    const auto number = [&](std::size_t at, std::size_t length) {
        std::uint64_t value = 0;
        // Goes from the highest byte down: the bytes 0x2C 0x01 give 1, then 1 * 256 + 44 = 300.
        for (std::size_t i = length; i-- > 0;) value = (value << 8) | answer[at + i];
        return value;
    };
    std::size_t at = 0;
    // A block is a tag byte, a two-byte length and entries of 6 bytes. A length of 12 at offset 0
    // means entries at 3 and 9 and the next block at 15. A length reaching past the buffer ends
    // the search.
    while (at + 3 <= answer.size() && answer[at] == isc_info_update_count) {
        const std::size_t length = number(at + 1, 2);
        const std::size_t end = at + 3 + length;
        if (end > answer.size()) break;
        for (std::size_t entry = at + 3; entry + 6 <= end; entry += 6)
            if (static_cast<int>(number(entry, 2)) == relationId) return number(entry + 2, 4);
        at = end;
    }
    return 0;  // none updated yet
}

double DatabaseSession::roundTripSeconds()
{
    if (!roundTrip_) {
        requireConnected();
        double shortest = 0;
        // In process nothing is pinged and the result stays 0. If a ping fails, roundTrip_ stays
        // empty and the next call measures again.
        if (throughServer()) {
            fb::Status status;
            for (int i = 0; i < 3; ++i) {
                const auto start = std::chrono::steady_clock::now();
                try {
                    attachment_->ping(status.wrapper());
                } catch (const Firebird::FbException& e) {
                    throw fb::toDatabaseError(e);
                }
                const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                // The first measurement has to replace the initial 0, which would otherwise win
                // every comparison. Taking the shortest leaves out delays that hit a single ping.
                shortest = i == 0 ? took : std::min(shortest, took);
            }
        }
        roundTrip_ = shortest;
    }
    return *roundTrip_;
}

void DatabaseSession::disconnect()
{
    // Both cached answers describe the connection that is ending, and a later connect() may reach
    // the database another way.
    throughServer_.reset();
    roundTrip_.reset();
    if (!attachment_)
        return;
    // Resources go first, then the transaction, then the attachment, since each depends on the
    // next.
    for (detail::SessionResource* resource : resources_)
        resource->connectionEnding();
    fb::rollbackTransaction(transaction_);
    fb::QuietStatus status;
    attachment_->detach(status.wrapper());
    // A successful detach gives up the reference by itself; after a failed one it has to be
    // released here.
    if (status.failed())
        attachment_->release();
    attachment_ = nullptr;
    {
        // abortConnection() holds this lock through its whole cancel call, so the handle cannot be
        // released under it.
        std::lock_guard lock(abortMutex_);
        abortHandle_->release();
        abortHandle_ = nullptr;
    }
    // The relay goes last, because the rollback and the detach above still travel through it.
    dropRelay();
}

bool DatabaseSession::abortConnection(bool evenDuringCommit, const std::string& why)
{
    std::lock_guard lock(abortMutex_);
    // A relay without an abort handle means the attach is still under way. A relay already cut
    // falls through to the next test, which returns false, so the first reason is kept.
    if (!abortHandle_ && relay_ && !relay_->wasCut()) {
        relay_->cut();  // the attach under way fails at once
        aborted_ = true;
        cutReason_ = why;
        return true;
    }
    if (!abortHandle_ || (committing_ && !evenDuringCommit))
        return false;
    // The client closes its socket at once, without a word to the server.
    fb::QuietStatus status;
    abortHandle_->cancelOperation(status.wrapper(), fb_cancel_abort);
    aborted_ = true;
    cutReason_ = why;
    return true;
}

std::string DatabaseSession::cutReason() const
{
    std::lock_guard lock(abortMutex_);
    return aborted_ ? cutReason_ : std::string();
}

void DatabaseSession::startTransaction(const TransactionOptions& options)
{
    requireConnected();
    // Only one explicit transaction can be open at a time. If starting fails, transaction_ stays
    // null and statements go on in autocommit.
    if (transaction_)
        throw DatabaseError("A transaction is already active");
    fb::Status status;
    std::vector<unsigned char> tpb;
    try {
        tpb = buildTpb(status.wrapper(), options.snapshot, options.lockTimeoutSeconds, options.readOnly);
    } catch (const Firebird::FbException& e) {
        throw fb::toDatabaseError(e);
    }
    transaction_ = startWith(attachment_, tpb);
    commitOutcomeUnknown_ = false;  // a commit that came before is no longer the last
}

void DatabaseSession::commit() { endTransaction(true); }

void DatabaseSession::rollback() { endTransaction(false); }

void DatabaseSession::endTransaction(bool commitIt)
{
    if (!transaction_)
        return;
    // Resources are told before a commit as well as before a rollback, while the transaction they
    // use is still open.
    for (detail::SessionResource* resource : resources_)
        resource->transactionEnding();
    if (commitIt) {
        bool abortedBefore;
        {
            std::lock_guard lock(abortMutex_);
            // Set under the lock that abortConnection() holds throughout: an abort has either
            // finished, and shows in abortedBefore, or comes later and sees that a commit is under
            // way.
            committing_ = true;
            abortedBefore = aborted_;
        }
        commitOutcomeUnknown_ = false;
        try {
            fb::commitTransaction(transaction_);  // a failed commit leaves it open
        } catch (const DatabaseError& e) {
            // An abort during the commit, or a lost connection, leaves the outcome unknown; a
            // refusal by the engine, such as a violated constraint, does not.
            committing_ = false;
            // Cut off before it was sent, it certainly did not commit.
            commitOutcomeUnknown_ = !abortedBefore && (aborted_ || e.isConnectionLost());
            throw;
        } catch (...) {
            committing_ = false;
            throw;
        }
        committing_ = false;
    } else
        fb::rollbackTransaction(transaction_);
}

Firebird::ITransaction* DatabaseSession::startAutocommitTransaction()
{
    requireConnected();
    // The caller owns this transaction; it is not stored in transaction_, so inTransaction() stays
    // false.
    return startWith(attachment_, autocommitTpb_);
}

void DatabaseSession::attach(detail::SessionResource* resource) { resources_.push_back(resource); }

void DatabaseSession::detach(detail::SessionResource* resource)
{
    // The list does not own its resources, and a pointer that is not in it changes nothing.
    // Session methods loop over this list while calling the resources, so an erase from inside
    // such a callback would invalidate the loop.
    resources_.erase(std::remove(resources_.begin(), resources_.end(), resource), resources_.end());
}

void DatabaseSession::requireConnected() const
{
    if (!attachment_)
        throw DatabaseError("Database is not connected");
}

StatementTransaction::StatementTransaction(DatabaseSession& session)
{
    // Checked even when a transaction could be borrowed, so a statement on a closed session fails
    // with a clear message.
    session.requireConnected();
    if (session.transaction_) {
        transaction_ = session.transaction_;
    } else {
        transaction_ = session.startAutocommitTransaction();
        owned_ = true;
    }
}

StatementTransaction::~StatementTransaction()
{
    // A borrowed transaction is left to the session. An owned one whose commit failed or never
    // came is rolled back here.
    if (owned_)
        fb::rollbackTransaction(transaction_);
}

void StatementTransaction::commit()
{
    // Does nothing for a borrowed transaction: the work then waits for the session's own commit().
    if (owned_)
        fb::commitTransaction(transaction_);
}

// Hands an owned transaction to the caller, who must then end it; the destructor no longer touches
// it. Null means the transaction was borrowed and is not the caller's to end.
Firebird::ITransaction* StatementTransaction::takeOwned()
{
    if (!owned_)
        return nullptr;
    Firebird::ITransaction* taken = transaction_;
    transaction_ = nullptr;
    owned_ = false;
    return taken;
}

}  // namespace firebird
