/*
 * A single thread looks at the registered Watch objects every 100 ms, or at once after wake(), and
 * aborts connections that stalled or were interrupted. mutex_ guards the list and both flags, and
 * is held throughout a look.
 */
#include "cli/Watchdog.h"

#include <algorithm>

#include "cli/Interrupt.h"

namespace cli {
namespace {

// Often enough that Ctrl-C feels immediate; a stall limit is whole seconds.
constexpr auto kLookEvery = std::chrono::milliseconds(100);

}  // namespace

std::string noReplyReason(std::chrono::seconds limit) { return "no reply for " + std::to_string(limit.count()) + " s"; }

// thread_ is declared last in the class, so run() starts after the members it uses are
// constructed.
Watchdog::Watchdog(std::chrono::seconds stallLimit, std::chrono::seconds connectLimit)
    : stallLimit_(stallLimit), connectLimit_(connectLimit), thread_([this] { run(); })
{
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wakeUp_.notify_all();
    thread_.join();
}

void Watchdog::wake()
{
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    wakeUp_.notify_all();
}

void Watchdog::run()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // The wait releases mutex_, letting Watch objects come and go; the predicate catches a
        // wake() that came before it.
        wakeUp_.wait_for(lock, kLookEvery, [this] { return stopping_ || woken_; });
        woken_ = false;
        look();
    }
}

// Under mutex_: a Watch leaves the list only under it, so none goes away here.
void Watchdog::look()
{
    const bool stop = interrupted();
    for (Watch* watch : watches_) {
        if (watch->abandoned_ != Abandoned::No) continue;
        if (stop) {
            // If the abort is refused, abandoned_ stays No and the next look tries again.
            if (watch->session_.abortConnection(false, kInterruptedReason)) watch->abandoned_ = Abandoned::Interrupted;
            continue;
        }
        const std::chrono::seconds limit = watch->connecting_ ? connectLimit_ : stallLimit_;
        // A limit of zero turns the check off.
        if (limit > std::chrono::seconds::zero() && watch->calls_.waiting() >= limit) {
            const bool committing = watch->session_.commitUnderWay();
            if (watch->session_.abortConnection(true, noReplyReason(limit))) {
                watch->duringCommit_ = committing;
                watch->abandonedAfter_ = limit;
                // Stored last, so a thread that reads Stalled also sees abandonedAfter_, which is
                // not atomic.
                watch->abandoned_ = Abandoned::Stalled;
            }
        }
    }
}

// Must run on the worker's own thread, since calls_ is bound to the constructing thread's
// CallWatch.
Watchdog::Watch::Watch(Watchdog& watchdog, firebird::DatabaseSession& session)
    : watchdog_(watchdog), session_(session), calls_(firebird::CallWatch::ofThisThread())
{
    std::lock_guard lock(watchdog_.mutex_);
    watchdog_.watches_.push_back(this);
}

Watchdog::Watch::~Watch()
{
    std::lock_guard lock(watchdog_.mutex_);
    std::erase(watchdog_.watches_, this);
}

}  // namespace cli
