#include "cli/StoreRunner.h"

#include <algorithm>

#include "cli/Interrupt.h"

namespace cli {

struct StoreRunner::Shared {
    explicit Shared(std::size_t stores) : stores(stores) {}

    std::mutex mutex;
    std::size_t stores;
    std::size_t next = 0;
};

StoreRunner::StoreRunner(std::size_t stores, int jobs)
    : shared_(std::make_shared<Shared>(stores)), jobs_(std::max(jobs, 1))
{
}

StoreRunner::~StoreRunner()
{
    for (std::thread& worker : workers_)
        if (worker.joinable()) worker.join();
}

void StoreRunner::run(const std::function<void(std::size_t store)>& work)
{
    const std::shared_ptr<Shared> shared = shared_;
    auto worker = [shared, work] {
        for (;;) {
            std::size_t store;
            {
                std::lock_guard lock(shared->mutex);
                if (interrupted() || shared->next >= shared->stores) return;
                store = shared->next++;
            }
            work(store);
        }
    };
    const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(jobs_), shared->stores);
    for (std::size_t t = 0; t < threads; ++t) workers_.emplace_back(worker);
    for (std::thread& w : workers_) w.join();
}

void StoreRunner::finish(const std::function<void()>& record)
{
    std::lock_guard lock(shared_->mutex);
    record();
}

}  // namespace cli
