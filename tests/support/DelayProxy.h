#pragma once
// A stand-in for a network link between the program and the back-office
// server, for a kernel without netem: a TCP relay on 127.0.0.1 that passes
// every chunk of bytes on half a round trip after it arrived, in each
// direction, in order. Firebird's wire protocol uses a single port, so
// pointing a client at port() instead of the server's is all it takes.
//
// The link can also die as a VPN does: goSilent() stops every byte both
// ways without closing anything, so neither end learns of it; goSilentAfter()
// does so at a moment chosen by the bytes carried, not by the clock.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace test_support {

class DelayProxy {
public:
    explicit DelayProxy(int targetPort, std::chrono::microseconds roundTrip = {});
    ~DelayProxy();
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    // Listens on a free port of 127.0.0.1; every connection accepted there
    // is relayed to 127.0.0.1:targetPort. Throws std::system_error.
    void start();
    // Closes the listener and every relayed connection; waits for the
    // relaying threads. Safe to call more than once.
    void stop();
    int port() const { return port_; }
    // From now on bytes arriving are passed on after half of this (bytes
    // already on their way keep their time).
    void setRoundTrip(std::chrono::microseconds roundTrip) { halfTrip_ = roundTrip / 2; }
    // From now on nothing passes, on open links and new ones alike (a new
    // connection is accepted, then never answered); nothing is closed.
    void goSilent() { silent_ = true; }
    enum class Direction { ToServer, ToClient };
    // The same one way only: what goes the other way still passes (a
    // request reaches the server, its answer never comes back).
    void goSilent(Direction direction) { silentWay_[static_cast<int>(direction)] = true; }
    // Goes silent once a connection has carried `bytes` in that direction:
    // the chunk that reaches the count is cut there and passes no further.
    void goSilentAfter(Direction direction, std::size_t bytes)
    {
        silentAfter_[static_cast<int>(direction)] = static_cast<std::ptrdiff_t>(bytes);
    }
    // Connections accepted so far, the silent ones included.
    int accepted() const { return accepted_; }

private:
    struct Link;

    void acceptLoop();
    void relay(int from, int to, Link& link);
    void reapFinishedLinks();

    int targetPort_;
    std::atomic<std::chrono::microseconds> halfTrip_;
    int port_ = 0;
    int listenFd_ = -1;
    int stopFd_ = -1;  // an eventfd that every poll also waits on
    std::thread acceptor_;
    std::mutex linksMutex_;
    std::vector<std::unique_ptr<Link>> links_;
    std::vector<int> unanswered_;  // clients accepted while silent
    std::atomic<bool> silent_{false};
    std::atomic<std::ptrdiff_t> silentAfter_[2] = {-1, -1};  // per Direction; -1: never
    std::atomic<bool> silentWay_[2] = {false, false};          // per Direction
    std::atomic<int> accepted_{0};
};

}  // namespace test_support
