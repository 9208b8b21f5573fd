/*
 * Sells items on a thread of its own at a steady pace, one transaction per sale, and records when
 * each was committed and how long it took. start() launches the thread, which stops when the items
 * run out, a sale fails or stopping_ is set. stop() joins it before reading the sales and the
 * failure, so neither needs a lock.
 */
#include "SellingTill.h"

#include <algorithm>

namespace update_bench {
namespace {

constexpr const char* kSaleStatement =
    "UPDATE MAS_SCAN_PLU SET M_STOCK = M_STOCK - 1 WHERE M_MENUCODE = ? AND M_CODE = ?";
// Longer than any quiet pass: a till waits for the pass rather than give up.
constexpr int kLockWaitSeconds = 60;
// A statement that waited for a holder that then committed fails once; a
// second failure in the same sale is a fault of the benchmark.
constexpr int kAttempts = 3;

// Lets the constructor connect within its initialiser list, because the statement is built on a
// connected session. This relies on session_ being declared before sale_.
firebird::DatabaseSession& connected(firebird::DatabaseSession& session, const firebird::ConnectionParams& database)
{
    session.connect(database);
    return session;
}

}  // namespace

SellingTill::SellingTill(const firebird::ConnectionParams& database, std::vector<SoldItem> items, Clock::duration pace)
    : sale_(connected(session_, database), kSaleStatement), items_(std::move(items)), pace_(pace)
{
    sales_.reserve(items_.size());
}

SellingTill::~SellingTill()
{
    // Covers a till destroyed without stop(), since destroying a joinable std::thread ends the
    // program.
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

void SellingTill::start()
{
    thread_ = std::thread([this] {
        try {
            sell();
        } catch (...) {
            // An exception leaving the thread would end the program, so it is kept for stop() to
            // rethrow.
            failure_ = std::current_exception();
        }
    });
}

TillSales SellingTill::stop(Clock::time_point passCommitted)
{
    stopping_ = true;
    thread_.join();
    if (failure_) std::rethrow_exception(failure_);
    TillSales result;
    for (const Sale& sale : sales_) {
        ++result.made;
        result.duringPass += sale.committed <= passCommitted;
        result.waited += sale.waited;
        result.longestSeconds = std::max(result.longestSeconds, sale.seconds);
    }
    session_.disconnect();
    return result;
}

void SellingTill::sell()
{
    const Clock::time_point began = Clock::now();
    for (std::size_t i = 0; i < items_.size() && !stopping_; ++i) {
        // Due times count from the start, so a slow sale does not shift later ones: at a pace of
        // 100 ms, item 3 is due at 300 ms, and an overdue item is sold at once.
        std::this_thread::sleep_until(began + i * pace_);
        // The stop may have come during the sleep.
        if (stopping_) break;
        sales_.push_back(sellOne(items_[i]));
    }
}

SellingTill::Sale SellingTill::sellOne(const SoldItem& item)
{
    const Clock::time_point began = Clock::now();
    bool waited = false;
    session_.startTransaction({false, kLockWaitSeconds});
    sale_.setString(0, item.menuCode);
    sale_.setString(1, item.code);
    for (int attempt = 1;; ++attempt) {
        try {
            sale_.execute();
            break;
        } catch (const firebird::DatabaseError& e) {
            // Only lock conflicts are retried, in the same transaction; the third failure is
            // thrown on.
            if (!e.isLockConflict() || attempt == kAttempts) throw;
            waited = true;
        }
    }
    session_.commit();
    const Clock::time_point committed = Clock::now();
    return {committed, std::chrono::duration<double>(committed - began).count(), waited};
}

}  // namespace update_bench
