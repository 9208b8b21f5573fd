#pragma once
// The floating-point state prices are computed in, set for as long as a
// PriceEnvironment lives in the current thread:
//   x87: 64-bit precision, round to nearest, every exception masked (0x037F);
//   SSE: round to nearest, no flush-to-zero, no denormals-are-zero, every
//        exception masked (0x1F80).
// Threads do not all start that way (on Windows x64 a thread of CreateThread
// has 53-bit precision), and any library loaded into the process may change
// it; the in-process database engine's own conversions run in this state too.
// The caller's state, status flags included, comes back when it ends.
//
//   { pricing::PriceEnvironment exact;  // throws PriceEnvironmentError
//     ... compute and store prices ... }
#include <cstdint>
#include <string>

#include "pricing/Errors.h"

namespace pricing {

// The state could not be set: no price was computed.
class PriceEnvironmentError : public PricingError {
public:
    using PricingError::PricingError;
};

class PriceEnvironment {
public:
    // Sets the state and checks, by reading it back and by computing with it,
    // that it took; otherwise puts the caller's back and throws.
    PriceEnvironment();
    ~PriceEnvironment();
    PriceEnvironment(const PriceEnvironment&) = delete;
    PriceEnvironment& operator=(const PriceEnvironment&) = delete;

    // Sets the state again, within a PriceEnvironment's life, after foreign
    // code ran in this thread (the window's events during a pass, where a
    // library loaded meanwhile may have changed it). Throws as the
    // constructor does; the PriceEnvironment still restores the caller's.
    static void reapply();

private:
    void restoreCaller();

    // fnstenv's 28 bytes: control, status and tag words and the last
    // instruction's pointers.
    struct X87Environment {
        std::uint16_t words[14];
    };
    X87Environment callerX87_;
    std::uint32_t callerMxcsr_;
};

// What is wrong with the current thread's state for computing prices, or the
// empty text when nothing is; with 53-bit precision, say:
//   "x87 control word 0x027F (53-bit precision, rounding to nearest)"
std::string priceEnvironmentProblem();

}  // namespace pricing
