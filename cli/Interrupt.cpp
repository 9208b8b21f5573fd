#include "cli/Interrupt.h"

#include <atomic>
#include <csignal>

namespace cli {
namespace {

std::atomic<bool> stopAsked{false};

extern "C" void onInterrupt(int) { stopAsked.store(true); }

}  // namespace

void stopOnInterrupt()
{
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // Once caught, the signal's default comes back: a second one ends the program.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool interrupted() { return stopAsked.load(std::memory_order_relaxed); }

}  // namespace cli
