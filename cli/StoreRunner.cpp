/*
 * Hands out store indexes to a pool of threads and blocks the caller until no store is running or
 * due to start. Workers take the next index under one mutex, run the work without holding it, then
 * mark the store done and signal. The work moves its store between Begun and Connecting through
 * connecting() and delivers its result through finish(), which lets run() give up stores that are
 * only attaching after an interrupt and drop their late results.
 */
#include "cli/StoreRunner.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "cli/Interrupt.h"

namespace cli {

// Held jointly by the runner and each worker thread, because a detached worker still locks this
// mutex when its work returns, perhaps after the runner is gone.
struct StoreRunner::Shared {
    enum class State { Waiting, Begun, Connecting, Done, Abandoned };
    explicit Shared(std::size_t stores) : states(stores, State::Waiting) {}

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<State> states;
    std::size_t next = 0;
};

StoreRunner::StoreRunner(std::size_t stores, int jobs)
    : shared_(std::make_shared<Shared>(stores)), jobs_(std::max(jobs, 1))
{
}

StoreRunner::~StoreRunner()
{
    // After a run() that abandoned nothing, the threads are joined already and joinable() is
    // false.
    for (std::thread& worker : workers_)
        if (worker.joinable()) {
            if (anyAbandoned()) worker.detach();
            else worker.join();
        }
}

void StoreRunner::run(const std::function<void(std::size_t store)>& work)
{
    using State = Shared::State;
    const std::shared_ptr<Shared> shared = shared_;
    auto worker = [shared, work] {
        for (;;) {
            std::size_t store;
            {
                std::lock_guard lock(shared->mutex);
                if (interrupted() || shared->next >= shared->states.size()) return;
                store = shared->next++;
                shared->states[store] = State::Begun;
            }
            work(store);
            std::lock_guard lock(shared->mutex);
            // Abandoned is final: overwriting it would let anyAbandoned() turn false, and the
            // destructor would then join instead of detach.
            if (shared->states[store] != State::Abandoned) shared->states[store] = State::Done;
            shared->changed.notify_all();
        }
    };
    const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(jobs_), shared->states.size());
    for (std::size_t t = 0; t < threads; ++t) workers_.emplace_back(worker);

    std::unique_lock lock(shared->mutex);
    for (;;) {
        const bool running = std::any_of(shared->states.begin(), shared->states.end(), [&](State s) {
            return s == State::Begun || s == State::Connecting;
        });
        const bool waiting = !interrupted() && shared->next < shared->states.size();
        if (!running && !waiting) break;
        const bool onlyAttaching = std::none_of(shared->states.begin(), shared->states.end(),
                                                [](State s) { return s == State::Begun; });
        // With store 0 Begun and store 1 Connecting the wait goes on; once store 0 is Done, store
        // 1 is abandoned.
        if (interrupted() && onlyAttaching) {
            for (State& s : shared->states)
                if (s == State::Connecting) s = State::Abandoned;
            break;
        }
        // Woken by a store's change, else soon enough to see an interrupt.
        shared->changed.wait_for(lock, std::chrono::milliseconds(100));
    }
    // anyAbandoned() locks the same non-recursive mutex, so it must be released first.
    lock.unlock();
    if (!anyAbandoned())
        for (std::thread& w : workers_) w.join();
}

void StoreRunner::connecting(std::size_t store, bool now)
{
    std::lock_guard lock(shared_->mutex);
    auto& state = shared_->states[store];
    if (state == Shared::State::Abandoned) return;
    state = now ? Shared::State::Connecting : Shared::State::Begun;
    shared_->changed.notify_all();
}

void StoreRunner::finish(std::size_t store, const std::function<void()>& record)
{
    // The mutex is held while record() runs, so record must not call back into the runner, or it
    // would deadlock.
    std::lock_guard lock(shared_->mutex);
    if (shared_->states[store] != Shared::State::Abandoned) record();
}

bool StoreRunner::begun(std::size_t store) const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->states[store] != Shared::State::Waiting;
}

bool StoreRunner::abandoned(std::size_t store) const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->states[store] == Shared::State::Abandoned;
}

bool StoreRunner::anyAbandoned() const
{
    std::lock_guard lock(shared_->mutex);
    return std::find(shared_->states.begin(), shared_->states.end(), Shared::State::Abandoned) !=
           shared_->states.end();
}

}  // namespace cli
