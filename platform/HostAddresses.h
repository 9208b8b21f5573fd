#pragma once
// Which machine a host name or address names, as the resolver and the
// machine itself say, never from the text alone.
#include <string>
#include <vector>

namespace platform {

// The addresses `host` resolves to, as numeric text ("10.1.2.3", "fe80::1"),
// an IPv4 address mapped into IPv6 as IPv4, sorted, without repeats. An
// address literal (also "127.1" or "[::1]") is read without asking a name
// server. Empty when it does not resolve.
std::vector<std::string> hostAddresses(const std::string& host);

// The address (numeric text, as hostAddresses() gives it) reaches this
// machine: any 127.x.x.x, ::1, or an address of its own (its interfaces, the
// addresses its own host name resolves to).
bool isThisMachine(const std::string& address);

} // namespace platform
