/*
 * Resolves host names to a normalised address list and tells whether an address belongs to this
 * machine. The machine's own addresses are gathered on first need and shared by later calls.
 */
#include "platform/HostAddresses.h"

#include <algorithm>
#include <mutex>

#include "platform/HostAddressesSystem.h"
#include "platform/ThisProcess.h"

namespace platform {
namespace {

bool isLoopback(const std::string& address) { return address.rfind("127.", 0) == 0 || address == "::1"; }

// Asked once: a machine's own addresses do not change while a run lasts.
const std::vector<std::string>& ownAddresses()
{
    static std::once_flag once;
    static std::vector<std::string> own;
    // Concurrent first callers wait here until the list is filled and sorted; afterwards it is
    // only read, so it needs no lock.
    std::call_once(once, [] {
        own = system::interfaceAddresses();
        const std::string name = hostName();
        if (!name.empty())
            for (std::string& address : system::resolve(name)) own.push_back(std::move(address));
        // isThisMachine searches by halves, which needs this order.
        std::sort(own.begin(), own.end());
    });
    return own;
}

}  // namespace

std::vector<std::string> hostAddresses(const std::string& host)
{
    std::string name = host;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    std::vector<std::string> found = system::resolve(name);
    for (std::string& address : found)
        if (address.rfind("::ffff:", 0) == 0 && address.find('.') != std::string::npos) address.erase(0, 7);
    // Follows the prefix removal so that mapped and plain forms of one address meet as neighbours,
    // the only repeats std::unique drops.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

bool isThisMachine(const std::string& address)
{
    if (isLoopback(address)) return true;
    const std::vector<std::string>& own = ownAddresses();
    return std::binary_search(own.begin(), own.end(), address);
}

} // namespace platform
