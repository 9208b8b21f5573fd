#pragma once
// A connection to a server that this program can cut itself, at any moment.
//
// A database client waiting for a server that went silent (a VPN that
// dropped, no reset) waits for ever, and while it logs in there is not yet a
// connection of its own that another thread could abort. Pointed at this
// relay instead (a port of 127.0.0.1, relaying to the server), the client's
// every byte passes through sockets of ours: cut() closes them, and whatever
// the client waits for ends at once with a broken connection.
//
// The relay reaches the server (name look-up and TCP connection) on a
// thread of its own, then relays each connection the client opens (a client
// whose first try fails may try again at once, over a new connection) to a
// connection of its own to the server, passing bytes both ways as they come,
// each way on its thread, until stopAccepting(). cut() ends them all.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Sockets.h"

namespace platform {

class LinkRelay {
public:
    using Clock = std::chrono::steady_clock;

    // Listens on a free port of 127.0.0.1 at once and begins to reach
    // host:port (a number or a service name). Throws SystemError.
    LinkRelay(std::string host, std::string port);
    // Cuts the link and waits for the relay's threads.
    ~LinkRelay();
    LinkRelay(const LinkRelay&) = delete;
    LinkRelay& operator=(const LinkRelay&) = delete;

    // The port of 127.0.0.1 to connect to instead of the server.
    int port() const { return port_; }

    enum class State { Reaching, Reached, Failed, Cut };
    // Waits until the server is reached, could not be, or the link was cut,
    // or until `deadline`; returns the state then.
    State waitReached(Clock::time_point deadline);
    // Why the server could not be reached ("Connection refused").
    net::ConnectFailure failure() const;

    // The link cuts itself at `when` (Clock::time_point::max(): never).
    void cutAt(Clock::time_point when);
    // From any thread: ends the link now, both ways; nothing passes any more.
    void cut();
    bool wasCut() const { return cut_; }
    // The client has its connection (or gave up): no further one is relayed.
    void stopAccepting() { accepting_ = false; }

private:
    // One connection of the client's, and the relay's own to the server.
    struct Link {
        net::Socket client = net::kNoSocket;
        net::Socket server = net::kNoSocket;
        std::thread forth, back;
    };

    void run();
    void relay(Link& link);
    void pass(net::Socket from, net::Socket to);
    // Cuts the link when its time came; whether it is cut.
    bool cutDue();
    void setState(State state);

    std::string host_, service_;
    int port_ = 0;
    net::Socket listener_ = net::kNoSocket;
    net::Socket reached_ = net::kNoSocket;  // the first connection to the server, for the first link
    std::list<Link> links_;                 // guarded by mutex_; only run() adds to it
    std::atomic<bool> cut_{false};
    std::atomic<bool> accepting_{true};
    std::atomic<Clock::rep> cutAt_{Clock::time_point::max().time_since_epoch().count()};
    mutable std::mutex mutex_;  // guards state_, failure_, links_ and the sockets' shut-down
    std::condition_variable changed_;
    State state_ = State::Reaching;
    net::ConnectFailure failure_;
    std::thread thread_;
};

} // namespace platform
