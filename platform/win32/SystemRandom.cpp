/*
 * Fills a caller's buffer with bytes from the system's preferred random generator and returns
 * false when it fails.
 */
#include "platform/SystemRandom.h"

#include <windows.h>
#include <bcrypt.h>

namespace platform {

bool fillFromSystemRandom(void* data, std::size_t size)
{
    return BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, static_cast<PUCHAR>(data), ULONG(size),
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

} // namespace platform
