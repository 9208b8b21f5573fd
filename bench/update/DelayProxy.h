#pragma once
// A stand-in for a network link between the program and the back-office
// server, for a kernel without netem: a TCP relay on 127.0.0.1 that passes
// every chunk of bytes on half a round trip after it arrived, in each
// direction, in order. Firebird's wire protocol uses a single port, so
// pointing a client at port() instead of the server's is all it takes.
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace update_bench {

class DelayProxy {
public:
    DelayProxy(int targetPort, std::chrono::microseconds roundTrip);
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

private:
    struct Link;

    void acceptLoop();
    void relay(int from, int to, Link& link);
    void reapFinishedLinks();

    int targetPort_;
    std::chrono::microseconds halfTrip_;
    int port_ = 0;
    int listenFd_ = -1;
    int stopFd_ = -1;  // an eventfd that every poll also waits on
    std::thread acceptor_;
    std::mutex linksMutex_;
    std::vector<std::unique_ptr<Link>> links_;
};

}  // namespace update_bench
