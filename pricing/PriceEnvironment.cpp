#include "pricing/PriceEnvironment.h"

#include <cstdio>
#include <xmmintrin.h>

#include "pricing/Extended.h"

#if !defined(__x86_64__) && !defined(__i386__)
#error "prices are computed with the x87 unit"
#endif

namespace pricing {
namespace {

constexpr std::uint16_t wantedControlWord = 0x037F;
constexpr std::uint32_t wantedMxcsr = 0x1F80;
// The bits that matter: the six exception masks, precision and rounding
// (bit 6 is reserved, bit 12 long obsolete).
constexpr std::uint16_t controlWordBits = 0x0F3F;
// Denormals-are-zero, the six masks, rounding and flush-to-zero; not the
// status flags below them.
constexpr std::uint32_t mxcsrBits = 0xFFC0;

std::uint16_t x87ControlWord()
{
    std::uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

std::string hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

std::string x87Problem(std::uint16_t word)
{
    if ((word & controlWordBits) == (wantedControlWord & controlWordBits)) return {};
    static const char* const precisions[] = {"24-bit precision", "reserved precision", "53-bit precision",
                                             "64-bit precision"};
    static const char* const roundings[] = {"to nearest", "downward", "upward", "toward zero"};
    std::string text = "x87 control word " + hex(word, 4) + " (" + precisions[(word >> 8) & 3] + ", rounding " +
                       roundings[(word >> 10) & 3];
    if ((word & 0x3F) != 0x3F) text += ", exceptions unmasked";
    return text + ")";
}

std::string sseProblem(std::uint32_t csr)
{
    if ((csr & mxcsrBits) == (wantedMxcsr & mxcsrBits)) return {};
    static const char* const roundings[] = {"to nearest", "downward", "upward", "toward zero"};
    std::string text = "SSE control " + hex(csr, 4) + " (rounding " + roundings[(csr >> 13) & 3];
    if (csr & 0x8000) text += ", flush to zero";
    if (csr & 0x0040) text += ", denormals are zero";
    if ((csr & 0x1F80) != 0x1F80) text += ", exceptions unmasked";
    return text + ")";
}

// The registers can read right while the arithmetic is not (an emulator that
// keeps fewer bits, say): ties must go to even at the last of 64 bits (x87)
// and of 53 bits (SSE), and a denormal must neither vanish nor count as zero.
std::string arithmeticProblem()
{
    volatile Extended one = 1, lastBit = 0x1p-63L;
    volatile Extended half = lastBit / 2;
    if (one + lastBit == one || one + half != one || (one + lastBit) + half != one + 4 * half)
        return "x87 arithmetic is not 64-bit round-to-nearest";
    volatile double unit = 1, lastDoubleBit = 0x1p-52, tiny = 0x1p-1030;
    volatile double halfDoubleBit = lastDoubleBit / 2;
    if (unit + halfDoubleBit != unit || (unit + lastDoubleBit) + halfDoubleBit != unit + 4 * halfDoubleBit)
        return "SSE arithmetic is not round-to-nearest";
    if (tiny / 2 == 0 || tiny * unit == 0) return "SSE arithmetic flushes denormals to zero";
    return {};
}

}  // namespace

std::string priceEnvironmentProblem()
{
    std::string problem = x87Problem(x87ControlWord());
    const std::string sse = sseProblem(_mm_getcsr());
    if (!sse.empty()) problem += (problem.empty() ? "" : "; ") + sse;
    return problem.empty() ? arithmeticProblem() : problem;
}

PriceEnvironment::PriceEnvironment()
{
    // fnstenv also masks every x87 exception, so no flag of the caller's can
    // fault before the new control word is in.
    asm volatile("fnstenv %0" : "=m"(callerX87_) : : "memory");
    callerMxcsr_ = _mm_getcsr();
    try {
        reapply();
    } catch (...) {
        restoreCaller();
        throw;
    }
}

void PriceEnvironment::reapply()
{
    asm volatile("fnclex\n\tfldcw %0" : : "m"(wantedControlWord) : "memory");
    _mm_setcsr(wantedMxcsr);
    if (const std::string problem = priceEnvironmentProblem(); !problem.empty())
        throw PriceEnvironmentError("This processor's floating-point unit cannot be set for exact prices (" +
                                    problem + "); no price was computed.");
}

PriceEnvironment::~PriceEnvironment() { restoreCaller(); }

void PriceEnvironment::restoreCaller()
{
    asm volatile("fldenv %0" : : "m"(callerX87_) : "memory");
    _mm_setcsr(callerMxcsr_);
}

}  // namespace pricing
