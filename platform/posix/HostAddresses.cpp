#include "platform/HostAddressesSystem.h"

#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace platform::system {
namespace {

std::string numericText(const sockaddr* address, socklen_t length)
{
    char text[NI_MAXHOST] = {};
    if (::getnameinfo(address, length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) return {};
    return text;
}

}  // namespace

std::vector<std::string> resolve(const std::string& name)
{
    std::vector<std::string> found;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0) return found;
    for (const addrinfo* at = list; at; at = at->ai_next)
        if (std::string text = numericText(at->ai_addr, at->ai_addrlen); !text.empty()) found.push_back(text);
    ::freeaddrinfo(list);
    return found;
}

std::vector<std::string> interfaceAddresses()
{
    std::vector<std::string> found;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return found;
    for (const ifaddrs* at = list; at; at = at->ifa_next) {
        if (!at->ifa_addr) continue;
        const int family = at->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        const socklen_t length = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
        if (std::string text = numericText(at->ifa_addr, length); !text.empty()) found.push_back(text);
    }
    ::freeifaddrs(list);
    return found;
}

} // namespace platform::system
