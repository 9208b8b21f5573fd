#pragma once
// Who wrote a journal: the machine's name and the process's number; and
// where the running program's file is.
#include <cstdint>
#include <string>

namespace platform {

// The machine's name as the system gives it, in UTF-8; empty when it will
// not say.
std::string hostName();

std::int64_t processId();

// The running program's file, its full path as path bytes (NativePath.h);
// empty when the system will not say.
std::string programFile();

} // namespace platform
