// Preloaded into a test program (LD_PRELOAD), it leaves upward rounding in
// both the x87 and the SSE unit before main, as any library loaded into the
// process could.
#include <xmmintrin.h>

__attribute__((constructor)) static void roundUpward()
{
    const unsigned short upward = 0x0B7F;
    asm volatile("fldcw %0" : : "m"(upward));
    _mm_setcsr(0x5F80);
}
