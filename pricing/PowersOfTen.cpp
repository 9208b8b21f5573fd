/*
 * Scales extended values by powers of ten, taking each factor from a table of exact constants.
 */
#include "pricing/PowersOfTen.h"

#include <array>
#include <cmath>

namespace pricing {

namespace {
constexpr std::array<Extended, kLargestExactPowerOfTen + 1> kPowers = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
}  // namespace

Extended exactPowerOfTen(int n)
{
    return kPowers[static_cast<std::size_t>(n)];
}

Extended scaleByPowerOfTen(Extended x, long long n)
{
    const bool divide = n < 0;
    // Negating in unsigned arithmetic also handles the smallest long long, whose positive
    // counterpart does not fit the signed type.
    unsigned long long remaining = divide ? 0ULL - static_cast<unsigned long long>(n)
                                          : static_cast<unsigned long long>(n);
    while (remaining > 0 && x != 0 && !std::isinf(x)) {
        const unsigned step = remaining > kLargestExactPowerOfTen
                                  ? kLargestExactPowerOfTen
                                  : static_cast<unsigned>(remaining);
        // Negative exponents divide because 10^-n has no exact binary form; n = -30 divides by
        // 10^27, then by 10^3.
        x = divide ? x / kPowers[step] : x * kPowers[step];
        remaining -= step;
    }
    return x;
}

}  // namespace pricing
