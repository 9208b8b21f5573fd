#include "platform/LinkRelay.h"

#include <vector>

namespace platform {
namespace {

// How often a waiting side looks whether the link's time ran out; a bound
// on how late a cut comes, never a delay of the bytes.
constexpr int kLookMs = 50;

} // namespace

LinkRelay::LinkRelay(std::string host, std::string port) : host_(std::move(host)), service_(std::move(port))
{
    listener_ = net::listenOnLoopback(port_);
    thread_ = std::thread([this] { run(); });
}

LinkRelay::~LinkRelay()
{
    cut();
    if (thread_.joinable()) thread_.join();
    // run() has ended: links_ changes no more. A link's back thread is
    // started by its forth thread, so it is joined after that one.
    for (Link& link : links_) {
        if (link.forth.joinable()) link.forth.join();
        if (link.back.joinable()) link.back.join();
        net::closeSocket(link.client);
        net::closeSocket(link.server);
    }
    net::closeSocket(reached_);
    net::closeSocket(listener_);
}

LinkRelay::State LinkRelay::waitReached(Clock::time_point deadline)
{
    std::unique_lock lock(mutex_);
    const auto decided = [this] { return state_ != State::Reaching; };
    if (deadline == Clock::time_point::max()) changed_.wait(lock, decided);
    else changed_.wait_until(lock, deadline, decided);
    return state_;
}

net::ConnectFailure LinkRelay::failure() const
{
    std::lock_guard lock(mutex_);
    return failure_;
}

void LinkRelay::cutAt(Clock::time_point when) { cutAt_ = when.time_since_epoch().count(); }

void LinkRelay::cut()
{
    std::lock_guard lock(mutex_);
    if (cut_.exchange(true)) return;
    // Wakes a side blocked in a send; the client reads the end of its stream.
    net::shutDown(reached_);
    for (Link& link : links_) {
        net::shutDown(link.client);
        net::shutDown(link.server);
    }
    if (state_ == State::Reaching || state_ == State::Reached) state_ = State::Cut;
    changed_.notify_all();
}

bool LinkRelay::cutDue()
{
    if (!cut_ && Clock::now().time_since_epoch().count() >= cutAt_) cut();
    return cut_;
}

void LinkRelay::setState(State state)
{
    std::lock_guard lock(mutex_);
    if (state_ == State::Reaching) state_ = state;
    changed_.notify_all();
}

void LinkRelay::run()
{
    net::ConnectFailure why;
    const net::Socket server = net::connectTo(host_, service_, cut_, why);
    {
        std::lock_guard lock(mutex_);
        reached_ = server;
        if (cut_) net::shutDown(reached_);
        if (server == net::kNoSocket && state_ == State::Reaching) {
            state_ = State::Failed;
            failure_ = why;
        }
    }
    if (server == net::kNoSocket) {
        changed_.notify_all();
        return;
    }
    setState(State::Reached);
    // The client's connections come at once; until then the time still runs.
    while (!cutDue() && accepting_) {
        const int ready = net::waitReadable(listener_, net::kNoSocket, kLookMs);
        if (ready < 0) return;
        if (ready == 0) continue;
        const net::Socket client = net::acceptOne(listener_);
        if (client == net::kNoSocket) continue;
        std::lock_guard lock(mutex_);
        Link& link = links_.emplace_back();
        link.client = client;
        std::swap(link.server, reached_);  // the first link takes it; later ones reach the server anew
        if (cut_) {
            net::shutDown(link.client);
            net::shutDown(link.server);
        }
        link.forth = std::thread([this, &link] { relay(link); });
    }
}

void LinkRelay::relay(Link& link)
{
    if (link.server == net::kNoSocket) {
        net::ConnectFailure why;
        const net::Socket server = net::connectTo(host_, service_, cut_, why);
        std::lock_guard lock(mutex_);
        link.server = server;
        if (server == net::kNoSocket || cut_) {
            // The client learns of it as of a server that closed the connection.
            net::shutDown(link.client);
            net::shutDown(link.server);
            return;
        }
    }
    link.back = std::thread([this, &link] { pass(link.server, link.client); });
    pass(link.client, link.server);
}

// One way; the first end seen ends both ways, as a closed connection does.
void LinkRelay::pass(net::Socket from, net::Socket to)
{
    std::vector<char> buffer(64 * 1024);
    while (!cutDue()) {
        const int ready = net::waitReadable(from, net::kNoSocket, kLookMs);
        if (ready < 0) break;
        if (ready == 0) continue;
        const long n = net::receive(from, buffer.data(), buffer.size());
        if (n <= 0 || !net::sendAll(to, buffer.data(), static_cast<std::size_t>(n))) break;
    }
    std::lock_guard lock(mutex_);
    net::shutDown(from);
    net::shutDown(to);
}

} // namespace platform
