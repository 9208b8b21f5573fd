#include "cli/StoreWork.h"

#include <chrono>

#include "cli/Interrupt.h"
#include "cli/Messages.h"
#include "firebird/DatabaseAddress.h"
#include "journal/JournalFolder.h"

namespace cli {

journal::JournalInfo passHeader(const StoreTarget& store, const pricing::RateChange& change, firebird::DatabaseSession& connected)
{
    journal::JournalInfo header;
    header.kind = journal::JournalKind::Pass;
    header.database = store.journalDatabase;
    journal::identifyDatabase(header, connected, store.connectionString);
    if (store.namedInStoresFile) header.store = store.named;
    header.user = store.login.userName;
    header.change = change;
    return header;
}

std::string connectStore(firebird::DatabaseSession& session, const StoreTarget& store, int connectTimeoutSeconds)
{
    return connectDatabase(session, store.login, store.connectionString, connectTimeoutSeconds);
}

std::string connectDatabase(firebird::DatabaseSession& session, const Login& login, const std::string& database,
                            int connectTimeoutSeconds)
{
    const auto start = std::chrono::steady_clock::now();
    try {
        session.connect(connectionParams(login, database, connectTimeoutSeconds));
        return {};
    } catch (const std::exception& e) {
        if (interrupted()) return kStoppedConnectingText;
        // The client says "connection rejected" when its time-out runs out.
        const auto waited = std::chrono::steady_clock::now() - start;
        if (firebird::parseDatabaseAddress(database).remote() &&
            waited >= std::chrono::seconds(connectTimeoutSeconds) - std::chrono::milliseconds(250))
            return "connection failed: " + noReplyReason(std::chrono::seconds(connectTimeoutSeconds)) + "; nothing changed";
        return "connection failed: " + connectionFailure(e);
    }
}

std::string failureText(const std::exception& failure, const firebird::DatabaseSession& session,
                        const Watchdog::Watch& watch, const std::string& what)
{
    constexpr const char* kNotKnown = ": whether the prices changed is not known; the journal stays pending until "
                                      "history can ask the store";
    const bool stalled = watch.abandoned() == Watchdog::Abandoned::Stalled;
    const std::string cut = session.cutReason();  // the watchdog's words, as the journal has them
    if (stalled && watch.duringCommit()) return cut + " during the commit" + kNotKnown;
    if (stalled) return cut + "; nothing changed";
    if (session.commitOutcomeUnknown())
        return "the connection was lost during the commit (" + oneLine(failure.what()) + ")" + kNotKnown;
    if (watch.abandoned() == Watchdog::Abandoned::Interrupted || interrupted()) return kStoppedText;
    return what + ", nothing changed: " + oneLine(failure.what());
}

}  // namespace cli
