#pragma once
// A till that keeps selling while the pass runs: each sale takes one off the
// stock of one scanned PLU, in a read-committed transaction of its own that
// waits for a row another transaction holds, and commits at once.
//
// Given the repriced scanned PLUs from the end of the pass's walk backwards
// (SoldItems.h), its sales land, committed, on rows the pass has still to
// reprice; only near the end do the two meet, and a sale of a row the pass
// has already changed waits for the pass's commit. Firebird then fails the
// waiting statement with an update conflict; the sale runs it again, as a
// till must, and that counts as a wait.
#include "BenchSettings.h"
#include "SoldItems.h"

#include "firebird/DatabaseSession.h"
#include "firebird/PreparedStatement.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <string>
#include <thread>
#include <vector>

namespace update_bench {

class SellingTill {
public:
    using Clock = std::chrono::steady_clock;

    // Connects its own session; sells nothing before start().
    SellingTill(const firebird::ConnectionParams& database, std::vector<SoldItem> items, Clock::duration pace);
    ~SellingTill();
    SellingTill(const SellingTill&) = delete;
    SellingTill& operator=(const SellingTill&) = delete;

    // Sells item i at start + i x pace, or as soon after as it can.
    void start();
    // Lets the sale under way finish, then stops; `passCommitted` tells which
    // sales were made during the pass. Rethrows a failed sale's error.
    TillSales stop(Clock::time_point passCommitted);

private:
    struct Sale {
        Clock::time_point committed;
        double seconds;
        bool waited;
    };

    void sell();
    Sale sellOne(const SoldItem& item);

    firebird::DatabaseSession session_;
    firebird::PreparedStatement sale_;
    std::vector<SoldItem> items_;
    Clock::duration pace_;
    std::vector<Sale> sales_;
    std::atomic<bool> stopping_{false};
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace update_bench
