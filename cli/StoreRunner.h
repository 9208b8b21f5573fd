#pragma once
// Works on the stores, up to `jobs` at once, each on a thread of its own.
// After Ctrl-C no store is begun any more; once the running ones are done,
// one still waiting for its server to answer the attach (which nothing but
// --connect-timeout ends) is abandoned rather than waited for: it has
// changed nothing yet.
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
    // Joins the workers; those of abandoned stores are let go instead (the
    // command then ends through platform::endProgramNow()).
    ~StoreRunner();
    StoreRunner(const StoreRunner&) = delete;
    StoreRunner& operator=(const StoreRunner&) = delete;

    // For each store in turn, on some worker: work(store). Returns once every
    // store is done, not begun or abandoned.
    void run(const std::function<void(std::size_t store)>& work);

    // From a store's work: it is attaching now (true) or no longer (false).
    void connecting(std::size_t store, bool now);
    // From a store's work: runs `record` (which stores its outcome) unless
    // the store was abandoned meanwhile; one at a time.
    void finish(std::size_t store, const std::function<void()>& record);

    bool begun(std::size_t store) const;
    bool abandoned(std::size_t store) const;
    bool anyAbandoned() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::vector<std::thread> workers_;
    int jobs_;
};

}  // namespace cli
