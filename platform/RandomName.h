#pragma once
// Names no other process will pick: for temporary files beside the file they
// replace. Creating the file exclusively, not chance, keeps names apart.
#include <cstddef>
#include <string>

namespace platform {

// `length` letters and digits from the system's random source
// (getrandom / BCryptGenRandom).
//   example: randomName(6) -> "q3XbT0"
std::string randomName(std::size_t length);

} // namespace platform
