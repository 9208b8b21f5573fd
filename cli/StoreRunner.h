#pragma once
// Works on the stores, up to `jobs` at once, each on a thread of its own.
// After Ctrl-C no store is begun any more; the running ones end soon after
// (the watchdog cuts their connections, even an attach still under way).
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace cli {

class StoreRunner {
public:
    StoreRunner(std::size_t stores, int jobs);
    // Joins the workers.
    ~StoreRunner();
    StoreRunner(const StoreRunner&) = delete;
    StoreRunner& operator=(const StoreRunner&) = delete;

    // For each store in turn, on some worker: work(store). Returns once every
    // store is done or not begun.
    void run(const std::function<void(std::size_t store)>& work);

    // From a store's work: runs `record` (which stores its outcome); one at a time.
    void finish(const std::function<void()>& record);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::vector<std::thread> workers_;
    int jobs_;
};

}  // namespace cli
