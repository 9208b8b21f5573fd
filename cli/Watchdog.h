#pragma once
// Keeps an eye on the stores' connections from a thread of its own, so that
// no store can hang the run:
//   - a store whose server has answered nothing for the stall limit (one call
//     waiting that long; see firebird/CallWatch.h) is abandoned: its
//     connection is aborted from this side, even in the middle of a commit;
//     while a store is still connecting (the attach and the statements
//     before its pass), the connect limit is the one that holds;
//   - after Ctrl-C every connection is aborted at once, except one whose
//     commit is under way: that commit is left to finish.
// The server rolls back whatever an aborted connection had not committed.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "firebird/CallWatch.h"
#include "firebird/DatabaseSession.h"

namespace cli {

// Why the watchdog cut a store's connection, as the session keeps it
// (DatabaseSession::cutReason) for the store's journal and its line.
inline constexpr const char* kInterruptedReason = "interrupted";
std::string noReplyReason(std::chrono::seconds limit);  // "no reply for 5 s"

class Watchdog {
public:
    Watchdog(std::chrono::seconds stallLimit, std::chrono::seconds connectLimit);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Looks again now (an interrupt came).
    void wake();

    enum class Abandoned { No, Stalled, Interrupted };

    // Held by a store's worker, on its own thread, for as long as it uses the
    // session: the session must outlive it.
    class Watch {
    public:
        Watch(Watchdog& watchdog, firebird::DatabaseSession& session);
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

        // The store's pass begins: from now on the stall limit holds.
        void connected() { connecting_ = false; }

        Abandoned abandoned() const { return abandoned_; }
        // The limit it was abandoned after, had it stalled.
        std::chrono::seconds abandonedAfter() const { return abandonedAfter_; }
        // Abandoned while its commit was under way: nobody knows whether it committed.
        bool duringCommit() const { return duringCommit_; }

    private:
        friend class Watchdog;
        Watchdog& watchdog_;
        firebird::DatabaseSession& session_;
        const firebird::CallWatch& calls_;
        std::atomic<bool> connecting_{true};
        std::atomic<Abandoned> abandoned_{Abandoned::No};
        std::chrono::seconds abandonedAfter_{0};  // set before abandoned_
        std::atomic<bool> duringCommit_{false};
    };

private:
    void run();
    void look();

    std::chrono::seconds stallLimit_;
    std::chrono::seconds connectLimit_;
    std::mutex mutex_;
    std::condition_variable wakeUp_;
    bool stopping_ = false;
    bool woken_ = false;
    std::vector<Watch*> watches_;
    std::thread thread_;
};

}  // namespace cli
