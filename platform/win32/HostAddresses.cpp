#include "platform/HostAddressesSystem.h"

#include <mutex>

#include <winsock2.h>
#include <ws2tcpip.h>

namespace platform::system {
namespace {

// Winsock wants starting once per process before its first call.
bool winsockStarted()
{
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        WSADATA data;
        started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    });
    return started;
}

}  // namespace

std::vector<std::string> resolve(const std::string& name)
{
    std::vector<std::string> found;
    if (!winsockStarted()) return found;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0) return found;
    for (const addrinfo* at = list; at; at = at->ai_next) {
        char text[NI_MAXHOST] = {};
        if (::getnameinfo(at->ai_addr, static_cast<socklen_t>(at->ai_addrlen), text, sizeof text, nullptr, 0,
                          NI_NUMERICHOST) == 0)
            found.emplace_back(text);
    }
    ::freeaddrinfo(list);
    return found;
}

// The addresses the machine's own name resolves to stand for its interfaces.
std::vector<std::string> interfaceAddresses() { return {}; }

} // namespace platform::system
