#pragma once
// What tests of passes running at once wait for, so that an overlap is made
// certain rather than left to timing: moments of a pass, and whether a row is
// held by another transaction right now.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

#include "firebird/DatabaseSession.h"
#include "firebird/Query.h"
#include "update/PassObserver.h"

namespace test_support {

// Something one thread waits for and another makes happen; a wait that runs
// out returns false, so the test fails instead of hanging.
class Moment {
public:
    void arrive()
    {
        std::lock_guard lock(mutex_);
        arrived_ = true;
        changed_.notify_all();
    }
    bool await(std::chrono::seconds limit = std::chrono::seconds(60))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return arrived_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool arrived_ = false;
};

// A pass of tax code 1 whose moments a test waits for: its writing begins,
// and its first `rows` rows are written.
class WatchedPass : public update::PassObserver {
public:
    explicit WatchedPass(std::size_t rows = 0) : rows_(rows) {}

    Moment writing;
    Moment rowsWritten;
    // Run as the reading of a table begins.
    std::function<void(const std::string& table)> onReading;

    // The pass failed: nothing waits for it in vain.
    void failed()
    {
        writing.arrive();
        rowsWritten.arrive();
    }

    void phaseStarted(update::PassPhase phase) override
    {
        writing_ = phase == update::PassPhase::Writing;
        if (writing_) writing.arrive();
    }
    void tableStarted(const std::string& table) override
    {
        if (!writing_ && onReading) onReading(table);
    }
    void rowCountKnown(std::int64_t) override {}
    void rowDone() override
    {
        if (writing_ && ++written_ == rows_) rowsWritten.arrive();
    }

private:
    std::size_t rows_;
    std::size_t written_ = 0;
    bool writing_ = false;
};

// True when another transaction holds the row that `update` changes: run in
// a transaction of `other` that waits a second at most, it meets a lock. Its
// change, if any, is rolled back.
inline bool rowHeld(firebird::DatabaseSession& other, const std::string& update)
{
    other.startTransaction({false, 1});
    bool held = false;
    try {
        firebird::Query(other).runStatement(update);
    } catch (const firebird::DatabaseError& e) {
        held = e.isLockConflict();
    }
    other.rollback();
    return held;
}

}  // namespace test_support
