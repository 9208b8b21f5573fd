#pragma once
// Who wrote a journal: the machine's name and the process's number.
#include <cstdint>
#include <string>

namespace platform {

// The machine's name as the system gives it, in UTF-8; empty when it will
// not say.
std::string hostName();

std::int64_t processId();

} // namespace platform
