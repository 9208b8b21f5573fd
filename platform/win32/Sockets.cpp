#include "platform/Sockets.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

#include "platform/SystemError.h"

namespace platform::net {
namespace {

// How often a connection under way looks whether to give up.
constexpr long kStopLookMs = 50;

// Winsock is started once, before the first socket, and never ended: the
// client library of the database uses it too.
void startWinsock()
{
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) throw SystemError("Windows Sockets could not be started");
}

std::string reason(int error)
{
    switch (error) {
    case WSAECONNREFUSED: return "Connection refused";
    case WSAETIMEDOUT: return "Connection timed out";
    case WSAEHOSTUNREACH: return "No route to host";
    case WSAENETUNREACH: return "Network is unreachable";
    case WSAHOST_NOT_FOUND: return "Name or service not known";
    case WSATRY_AGAIN: return "Temporary failure in name resolution";
    case WSAECONNRESET: return "Connection reset by peer";
    case WSAEINTR: return "Operation canceled";
    default: return "Windows Sockets error " + std::to_string(error);
    }
}

void sendAtOnce(SOCKET s)
{
    const BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

SOCKET connectOne(const addrinfo& address, const std::atomic<bool>& stop, int& error)
{
    const SOCKET s = socket(address.ai_family, address.ai_socktype, address.ai_protocol);
    if (s == INVALID_SOCKET) {
        error = WSAGetLastError();
        return INVALID_SOCKET;
    }
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    if (connect(s, address.ai_addr, static_cast<int>(address.ai_addrlen)) != 0 &&
        WSAGetLastError() != WSAEWOULDBLOCK) {
        error = WSAGetLastError();
        closesocket(s);
        return INVALID_SOCKET;
    }
    for (;;) {
        if (stop) {
            error = WSAEINTR;
            closesocket(s);
            return INVALID_SOCKET;
        }
        // A connection that failed shows in the exceptions, not as writable.
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s, &writable);
        FD_SET(s, &failed);
        timeval wait{0, kStopLookMs * 1000};
        const int ready = select(0, nullptr, &writable, &failed, &wait);
        if (ready < 0) {
            error = WSAGetLastError();
            closesocket(s);
            return INVALID_SOCKET;
        }
        if (ready > 0) break;
    }
    int length = sizeof error;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0)
        error = WSAGetLastError();
    if (error != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    nonBlocking = 0;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    sendAtOnce(s);
    const BOOL on = TRUE;
    setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
    return s;
}

} // namespace

Socket listenOnLoopback(int& port)
{
    startWinsock();
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) throw SystemError(reason(WSAGetLastError()));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(s, 1) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const int error = WSAGetLastError();
        closesocket(s);
        throw SystemError(reason(error));
    }
    port = ntohs(address.sin_port);
    return static_cast<Socket>(s);
}

Socket connectTo(const std::string& host, const std::string& port, const std::atomic<bool>& stop,
                 ConnectFailure& failure)
{
    startWinsock();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) {
        const int error = WSAGetLastError();
        failure.why = reason(error);
        // A name the name service does not know, or could not be asked about.
        failure.nameNotFound = error == WSAHOST_NOT_FOUND || error == WSANO_DATA || error == WSATRY_AGAIN ||
                               error == WSANO_RECOVERY;
        return kNoSocket;
    }
    int error = 0;
    SOCKET s = INVALID_SOCKET;
    for (const addrinfo* address = found; address && s == INVALID_SOCKET && !stop; address = address->ai_next)
        s = connectOne(*address, stop, error);
    freeaddrinfo(found);
    if (s == INVALID_SOCKET) {
        failure.why = reason(error ? error : WSAEINTR);
        return kNoSocket;
    }
    return static_cast<Socket>(s);
}

int waitReadable(Socket a, Socket b, int timeoutMs)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(static_cast<SOCKET>(a), &readable);
    if (b != kNoSocket) FD_SET(static_cast<SOCKET>(b), &readable);
    timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (select(0, &readable, nullptr, nullptr, &wait) < 0) return -1;
    return (FD_ISSET(static_cast<SOCKET>(a), &readable) ? 1 : 0) |
           (b != kNoSocket && FD_ISSET(static_cast<SOCKET>(b), &readable) ? 2 : 0);
}

Socket acceptOne(Socket listener)
{
    const SOCKET s = accept(static_cast<SOCKET>(listener), nullptr, nullptr);
    if (s == INVALID_SOCKET) return kNoSocket;
    sendAtOnce(s);
    return static_cast<Socket>(s);
}

long receive(Socket socket, char* buffer, std::size_t size)
{
    const int chunk = size > 1 << 30 ? 1 << 30 : static_cast<int>(size);
    return recv(static_cast<SOCKET>(socket), buffer, chunk, 0);
}

bool sendAll(Socket socket, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const int chunk = size > 1 << 30 ? 1 << 30 : static_cast<int>(size);
        const int n = send(static_cast<SOCKET>(socket), bytes, chunk, 0);
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void shutDown(Socket socket)
{
    if (socket != kNoSocket) shutdown(static_cast<SOCKET>(socket), SD_BOTH);
}

void closeSocket(Socket& socket)
{
    if (socket != kNoSocket) closesocket(static_cast<SOCKET>(socket));
    socket = kNoSocket;
}

} // namespace platform::net
