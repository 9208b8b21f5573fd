#pragma once
// The system's side of HostAddresses.h: one implementation in posix/, one in win32/.
#include <string>
#include <vector>

namespace platform::system {

// getaddrinfo() of a name or literal, each address as numeric text; empty when it fails.
std::vector<std::string> resolve(const std::string& name);
// The addresses of this machine's network interfaces, where the system lists them.
std::vector<std::string> interfaceAddresses();

} // namespace platform::system
