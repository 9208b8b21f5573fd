#pragma once
// The few TCP calls a relay needs (LinkRelay.h), alike on POSIX and Windows.
// Every socket is in blocking mode except while connectTo() waits, and has
// Nagle's delay turned off: the bytes it relays are passed on at once.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::net {

using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

// A listening socket on a free port of 127.0.0.1, which `port` receives.
// Throws SystemError.
Socket listenOnLoopback(int& port);

// Why a connection could not be made: the system's words ("Connection
// refused", "Name or service not known", ...), and whether it was because
// the host's name could not be looked up.
struct ConnectFailure {
    std::string why;
    bool nameNotFound = false;
};

// Connects to host:port (a name or an address; port a number or a service
// name), trying each address the name has. Gives up as soon as `stop` is
// set (looked at every few tens of milliseconds). kNoSocket on failure, with
// `failure` saying why.
Socket connectTo(const std::string& host, const std::string& port, const std::atomic<bool>& stop,
                 ConnectFailure& failure);

// Waits up to timeoutMs for `a` (and `b`, unless kNoSocket) to have bytes,
// a connection to accept, or an end. Returns which: bit 1 for a, bit 2 for b;
// 0 when the time ran out; -1 on failure.
int waitReadable(Socket a, Socket b, int timeoutMs);

// The next connection on a listening socket; kNoSocket on failure.
Socket acceptOne(Socket listener);

// Bytes received (0 at the end of the stream, negative on failure).
long receive(Socket socket, char* buffer, std::size_t size);
bool sendAll(Socket socket, const char* bytes, std::size_t size);

// Ends both directions at once: whoever waits on the socket, here or at the
// other end, learns of it. The socket stays open until closeSocket.
void shutDown(Socket socket);
void closeSocket(Socket& socket);

} // namespace platform::net
