#include "platform/Interrupt.h"

#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

#include "InterruptWake.h"

namespace platform {
namespace {

sigset_t ignoredAtStart;
bool ignoredKnown = false;
std::mutex handlerLock;
std::function<void()> currentHandler;
std::once_flag taking;

sigset_t interruptSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

void blockInterrupts()
{
    const sigset_t set = interruptSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // As the program was started, not as a library may have set it since.
    if (ignoredKnown) return;
    ignoredKnown = true;
    sigemptyset(&ignoredAtStart);
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction was {};
        if (sigaction(signal, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) sigaddset(&ignoredAtStart, signal);
    }
}

// As the executable's first code runs, before any library's initializers:
// only what the loader did before is outside the program's hands.
extern "C" void blockInterruptsAtLoad(int, char**, char**) { blockInterrupts(); }
__attribute__((section(".preinit_array"), used)) void (*const blockAtLoad)(int, char**, char**) = blockInterruptsAtLoad;

void takeSignals(int wake)
{
    const sigset_t set = interruptSignals();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0 || sigismember(&ignoredAtStart, signal)) continue;
        std::function<void()> handler;
        {
            std::lock_guard held(handlerLock);
            handler = currentHandler;
        }
        if (handler) handler();
        posix::interruptCame = true;
        if (wake >= 0) (void)!::write(wake, "!", 1);
    }
}

} // namespace

void handleInterrupts(std::function<void()> handler)
{
    {
        std::lock_guard held(handlerLock);
        currentHandler = std::move(handler);
    }
    std::call_once(taking, [] {
        blockInterrupts();  // again, should the loader not have run it
        // Without the pipe only a question on the terminal misses the interrupt.
        int wake[2] = {-1, -1};
        if (::pipe2(wake, O_CLOEXEC) == 0) posix::interruptWake = wake[0];
        else wake[1] = -1;
        std::thread(takeSignals, wake[1]).detach();
    });
}

} // namespace platform
