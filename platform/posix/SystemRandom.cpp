/*
 * Asks without waiting; an error or a short answer counts as false.
 */
#include "platform/SystemRandom.h"

#include <sys/random.h>

namespace platform {

bool fillFromSystemRandom(void* data, std::size_t size)
{
    return ::getrandom(data, size, GRND_NONBLOCK) == static_cast<ssize_t>(size);
}

} // namespace platform
