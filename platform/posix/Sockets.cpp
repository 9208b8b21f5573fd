#include "platform/Sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/SystemError.h"

namespace platform::net {
namespace {

// How often a connection under way looks whether to give up.
constexpr int kStopLookMs = 50;

void sendAtOnce(int fd)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// One address, non-blocking, so that `stop` can end the wait.
int connectOne(const addrinfo& address, const std::atomic<bool>& stop, int& error)
{
    const int fd = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (connect(fd, address.ai_addr, address.ai_addrlen) != 0 && errno != EINPROGRESS) {
        error = errno;
        close(fd);
        return -1;
    }
    for (;;) {
        if (stop) {
            error = ECANCELED;
            close(fd);
            return -1;
        }
        pollfd wait{fd, POLLOUT, 0};
        const int ready = poll(&wait, 1, kStopLookMs);
        if (ready < 0 && errno != EINTR) {
            error = errno;
            close(fd);
            return -1;
        }
        if (ready > 0) break;
    }
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error != 0) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, flags);
    sendAtOnce(fd);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    return fd;
}

// getaddrinfo's answers for a name that the name service does not know (or
// could not be asked about), as against a port or a system failure.
bool nameNotFound(int failed)
{
#ifdef EAI_NODATA
    if (failed == EAI_NODATA) return true;
#endif
    return failed == EAI_NONAME || failed == EAI_AGAIN || failed == EAI_FAIL;
}

} // namespace

Socket listenOnLoopback(int& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw SystemError(std::strerror(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const int error = errno;
        close(fd);
        throw SystemError(std::strerror(error));
    }
    port = ntohs(address.sin_port);
    return fd;
}

Socket connectTo(const std::string& host, const std::string& port, const std::atomic<bool>& stop,
                 ConnectFailure& failure)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int failed = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); failed != 0) {
        failure.why = failed == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(failed);
        failure.nameNotFound = nameNotFound(failed);
        return kNoSocket;
    }
    int error = 0;
    int fd = -1;
    for (const addrinfo* address = found; address && fd < 0 && !stop; address = address->ai_next)
        fd = connectOne(*address, stop, error);
    freeaddrinfo(found);
    if (fd < 0) failure.why = std::strerror(error ? error : ECANCELED);
    return fd < 0 ? kNoSocket : fd;
}

int waitReadable(Socket a, Socket b, int timeoutMs)
{
    pollfd fds[2] = {{static_cast<int>(a), POLLIN, 0}, {static_cast<int>(b), POLLIN, 0}};
    const int ready = poll(fds, b == kNoSocket ? 1 : 2, timeoutMs);
    if (ready < 0) return errno == EINTR ? 0 : -1;
    return (fds[0].revents ? 1 : 0) | (b != kNoSocket && fds[1].revents ? 2 : 0);
}

Socket acceptOne(Socket listener)
{
    const int fd = accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) sendAtOnce(fd);
    return fd < 0 ? kNoSocket : fd;
}

long receive(Socket socket, char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = recv(static_cast<int>(socket), buffer, size, 0);
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

bool sendAll(Socket socket, const char* bytes, std::size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL: a peer that went away is an error here, not SIGPIPE.
        const ssize_t n = send(static_cast<int>(socket), bytes, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void shutDown(Socket socket)
{
    if (socket != kNoSocket) shutdown(static_cast<int>(socket), SHUT_RDWR);
}

void closeSocket(Socket& socket)
{
    if (socket != kNoSocket) close(static_cast<int>(socket));
    socket = kNoSocket;
}

} // namespace platform::net
