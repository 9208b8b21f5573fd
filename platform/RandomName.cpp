#include "platform/RandomName.h"

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/SystemRandom.h"

namespace platform {

std::string randomName(std::size_t length)
{
    static constexpr char characters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<std::uint64_t> calls{0};
    std::string name;
    while (name.size() < length) {
        std::uint64_t bits = 0;
        // Early in a boot the pool may not be ready: the clock, this object's
        // address and a count stand in, and an exclusive create does the rest.
        if (!fillFromSystemRandom(&bits, sizeof bits))
            bits = (std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    std::uint64_t(reinterpret_cast<std::uintptr_t>(&name)) ^ ++calls) *
                   0x9E3779B97F4A7C15u;
        for (int i = 0; i < 10 && name.size() < length; ++i, bits /= 62) name += characters[bits % 62];
    }
    return name;
}

} // namespace platform
