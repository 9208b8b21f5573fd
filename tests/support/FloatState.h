#pragma once
// A thread's floating-point state, read and set directly: the x87 control
// word and the SSE control and status register. Tests leave a thread in the
// state a foreign library or a thread Windows started could leave it in.
#include <cstdint>
#include <xmmintrin.h>

namespace test_support {

struct FloatState {
    std::uint16_t x87ControlWord;
    std::uint32_t mxcsr;
};

// The state a process starts with on Linux, and MinGW's main thread.
inline constexpr FloatState normalFloatState{0x037F, 0x1F80};

inline FloatState currentFloatState()
{
    FloatState state{};
    asm volatile("fnstcw %0" : "=m"(state.x87ControlWord));
    state.mxcsr = _mm_getcsr();
    return state;
}

// Clears the status flags too, so a state read back later compares whole.
inline void setFloatState(const FloatState& state)
{
    asm volatile("fnclex\n\tfldcw %0" : : "m"(state.x87ControlWord) : "memory");
    _mm_setcsr(state.mxcsr);
}

} // namespace test_support
