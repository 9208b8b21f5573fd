#include "cli/Interrupt.h"

#include "cli/ExitStatus.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

namespace cli {
namespace {

std::atomic<bool> stopAsked{false};
// A signal this process was started ignoring (a background job of a script,
// nohup) stays ignored: whoever started it asked for that.
sigset_t ignoredAtStart;
std::mutex actionMutex;
std::function<void()> action;
int wakePipe[2] = {-1, -1};  // readable once an interrupt came

sigset_t interruptSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

// Before main, and so before any thread (the client's own start at its
// first attach and inherit the mask): a signal sent meanwhile waits.
void blockInterrupts()
{
    const sigset_t set = interruptSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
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

void endAtOnce()
{
    static constexpr char kText[] = "\nupdate-selling-price: interrupted again: ending now; "
                                    "what was not committed is rolled back by the database\n";
    (void)!::write(STDERR_FILENO, kText, sizeof kText - 1);
    ::_exit(kInterrupted);
}

void takeSignals()
{
    const sigset_t set = interruptSignals();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0 || sigismember(&ignoredAtStart, signal)) continue;
        if (stopAsked.exchange(true)) endAtOnce();
        (void)!::write(wakePipe[1], "!", 1);
        std::lock_guard lock(actionMutex);
        if (action) action();
    }
}

}  // namespace

void takeInterrupts()
{
    blockInterrupts();  // again, should the loader not have run it
    // Without the pipe only a question on the terminal misses the interrupt.
    if (::pipe2(wakePipe, O_CLOEXEC) != 0) wakePipe[0] = wakePipe[1] = -1;
    std::thread(takeSignals).detach();
}

bool interrupted() { return stopAsked.load(); }

void whenInterrupted(std::function<void()> newAction)
{
    std::unique_lock lock(actionMutex);
    action = std::move(newAction);
    if (!interrupted() || !action) return;
    // Came already: the interrupt thread has run (or is about to run) the old one.
    const std::function<void()> now = action;
    lock.unlock();
    now();
}

bool waitForInput(int fd)
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    for (;;) {
        if (interrupted()) return false;
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return true;  // let the read tell
        if (fds[1].revents) return false;
        if (fds[0].revents) return true;
    }
}

}  // namespace cli
