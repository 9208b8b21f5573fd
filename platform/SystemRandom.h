#pragma once
// The system's random source, for RandomName.cpp: getrandom (POSIX),
// BCryptGenRandom (Windows). False when it cannot give `size` bytes now.
#include <cstddef>

namespace platform {

bool fillFromSystemRandom(void* data, std::size_t size);

} // namespace platform
