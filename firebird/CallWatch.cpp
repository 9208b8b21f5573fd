/*
 * Keeps for each thread the time its outermost client call began, which another thread can turn
 * into a waiting time.
 */
#include "firebird/CallWatch.h"

namespace firebird {

CallWatch& CallWatch::ofThisThread()
{
    thread_local CallWatch watch;
    return watch;
}

CallWatch::Clock::duration CallWatch::waiting() const
{
    // Loaded once, so that a leave in between cannot put a 0 into the subtraction.
    const Clock::rep since = enteredAt_.load(std::memory_order_acquire);
    if (since == 0) return Clock::duration::zero();
    return Clock::now().time_since_epoch() - Clock::duration(since);
}

void CallWatch::enter()
{
    // The steady clock counts from boot: never 0 for a call.
    if (depth_++ == 0) enteredAt_.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
}

void CallWatch::leave()
{
    // Nested calls keep the first start; a surplus leave changes nothing.
    if (depth_ > 0 && --depth_ == 0) enteredAt_.store(0, std::memory_order_release);
}

}  // namespace firebird
