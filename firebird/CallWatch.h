#pragma once
// Whether a thread is waiting in a call into the database client, and for
// how long. Another thread (a watchdog) reads it to tell a server that
// answers nothing from one that is only slow: through a server every call is
// a round trip or less (a fetch returns after one batch of rows), so a call
// that lasts far longer than any round trip has had no reply.
//
// Every call the firebird layer makes is noted here by the status wrappers
// of FirebirdCall.h.
#include <atomic>
#include <chrono>

namespace firebird {

class CallWatch {
public:
    using Clock = std::chrono::steady_clock;

    // The calling thread's own; it lives as long as the thread does.
    static CallWatch& ofThisThread();

    // How long the owning thread has been in its current call; zero when it
    // is in none. Safe from any thread.
    Clock::duration waiting() const;

    // The owning thread only.
    void enter();
    void leave();

private:
    std::atomic<Clock::rep> enteredAt_{0};  // 0: in no call
    int depth_ = 0;
};

}  // namespace firebird
