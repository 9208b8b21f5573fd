/*
 * Defines the two flags that the interrupt thread sets for waiting readers.
 */
#include "InterruptWake.h"

namespace platform::posix {

std::atomic<bool> interruptCame{false};
std::atomic<int> interruptWake{-1};

} // namespace platform::posix
