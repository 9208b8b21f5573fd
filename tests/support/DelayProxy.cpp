#include "support/DelayProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <deque>
#include <string>
#include <system_error>

namespace test_support {
namespace {

using Clock = std::chrono::steady_clock;

struct Chunk {
    Clock::time_point due;
    std::string bytes;
    bool last = false;  // the link goes silent once it is passed on
};

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// Chunks are passed on as they come due; Nagle's wait for an
// acknowledgement would add delay of its own.
void sendAtOnce(int fd)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

int connectTo(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const sockaddr_in address = loopback(port);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    sendAtOnce(fd);
    return fd;
}

bool sendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL: a peer that went away is an error here, not SIGPIPE.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// The wait until `due` for ppoll; null (no limit) when nothing is queued.
const timespec* waitUntil(const std::deque<Chunk>& queue, timespec& wait)
{
    if (queue.empty())
        return nullptr;
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(queue.front().due - Clock::now());
    const long long nanoseconds = left.count() > 0 ? left.count() : 0;
    wait.tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
    wait.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    return &wait;
}

}  // namespace

// One relayed connection: the client's socket, the server's, and a thread
// for each direction.
struct DelayProxy::Link {
    int client = -1;
    int server = -1;
    std::thread toServer;
    std::thread toClient;
    std::atomic<int> directionsDone{0};

    void shutDown() const
    {
        shutdown(client, SHUT_RDWR);
        shutdown(server, SHUT_RDWR);
    }
    void finish()
    {
        shutDown();  // unblocks a thread stuck in send()
        if (toServer.joinable())
            toServer.join();
        if (toClient.joinable())
            toClient.join();
        close(client);
        close(server);
    }
};

DelayProxy::DelayProxy(int targetPort, std::chrono::microseconds roundTrip)
    : targetPort_(targetPort), halfTrip_(roundTrip / 2)
{
}

DelayProxy::~DelayProxy() { stop(); }

void DelayProxy::start()
{
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    if (stopFd_ < 0)
        fail("eventfd");
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        fail("socket");
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        fail("bind");
    if (listen(listenFd_, 64) != 0)
        fail("listen");
    if (getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        fail("getsockname");
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

void DelayProxy::stop()
{
    if (stopFd_ < 0)
        return;
    const std::uint64_t one = 1;
    if (write(stopFd_, &one, sizeof one) < 0) {
        // An eventfd write only fails on overflow; the flag is already set.
    }
    if (acceptor_.joinable())
        acceptor_.join();
    for (const std::unique_ptr<Link>& link : links_)
        link->finish();
    links_.clear();
    for (const int client : unanswered_)
        close(client);
    unanswered_.clear();
    if (listenFd_ >= 0)
        close(listenFd_);
    close(stopFd_);
    listenFd_ = stopFd_ = -1;
}

void DelayProxy::acceptLoop()
{
    pollfd fds[2] = {{stopFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[0].revents)
            return;
        if (!(fds[1].revents & POLLIN))
            continue;
        const int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        ++accepted_;
        if (silent_) {
            std::lock_guard lock(linksMutex_);
            unanswered_.push_back(client);
            continue;
        }
        sendAtOnce(client);
        const int server = connectTo(targetPort_);
        if (server < 0) {
            close(client);  // the client sees the refusal as a closed link
            continue;
        }
        reapFinishedLinks();
        std::lock_guard lock(linksMutex_);
        Link& link = *links_.emplace_back(std::make_unique<Link>());
        link.client = client;
        link.server = server;
        link.toServer = std::thread([this, &link] { relay(link.client, link.server, link); });
        link.toClient = std::thread([this, &link] { relay(link.server, link.client, link); });
    }
}

void DelayProxy::reapFinishedLinks()
{
    std::lock_guard lock(linksMutex_);
    std::erase_if(links_, [](const std::unique_ptr<Link>& link) {
        if (link->directionsDone < 2)
            return false;
        link->finish();
        return true;
    });
}

// One direction: read whatever arrives, queue it with its due time, and
// pass queued chunks on as they come due. Waits in ppoll for whichever comes
// first, so it never spins.
void DelayProxy::relay(int from, int to, Link& link)
{
    std::deque<Chunk> queue;
    const int way = from == link.client ? 0 : 1;
    const std::atomic<std::ptrdiff_t>& silentAfter = silentAfter_[way];
    const auto silent = [&] { return silent_ || silentWay_[way]; };
    std::size_t carried = 0;
    bool lastQueued = false;
    bool sourceOpen = true;
    bool healthy = true;
    char buffer[64 * 1024];
    // A silent link neither passes bytes nor tells of a close: it only waits for stop().
    while (healthy && (sourceOpen || !queue.empty() || silent())) {
        pollfd fds[2] = {{stopFd_, POLLIN, 0}, {sourceOpen ? from : -1, POLLIN, 0}};
        timespec wait{};
        if (ppoll(fds, 2, silent() ? nullptr : waitUntil(queue, wait), nullptr) < 0 && errno != EINTR)
            break;
        if (fds[0].revents)
            break;
        if (fds[1].revents) {
            const ssize_t n = read(from, buffer, sizeof buffer);
            if (n > 0 && !lastQueued) {
                std::size_t size = std::size_t(n);
                const std::ptrdiff_t limit = silentAfter.load();
                if (limit >= 0 && carried + size >= std::size_t(limit)) {
                    size = std::size_t(limit) - carried;
                    lastQueued = true;
                }
                carried += size;
                queue.push_back({Clock::now() + halfTrip_.load(), std::string(buffer, size), lastQueued});
            } else if (n > 0) {
                // past the count: lost on the way
            } else if (n == 0 || errno != EINTR)
                sourceOpen = false;
        }
        if (silent())
            queue.clear();  // lost on the way
        while (healthy && !queue.empty() && queue.front().due <= Clock::now()) {
            healthy = sendAll(to, queue.front().bytes);
            if (queue.front().last) silent_ = true;
            queue.pop_front();
        }
    }
    if (silent()) {
        // stop() closes both sockets.
    } else if (healthy) {
        shutdown(to, SHUT_WR);  // the end of the stream, after its last byte
    } else {
        link.shutDown();  // the other direction cannot go on either
    }
    ++link.directionsDone;
}

}  // namespace test_support
