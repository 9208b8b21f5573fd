#include "SellingTill.h"
#include "TimedPass.h"
#include "Variants.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace update_bench {
namespace {

// A quiet pass's time as the driver measured it; a guess when run by hand.
std::chrono::duration<double> salesSpread()
{
    const char* seconds = std::getenv(kSalesSpreadVariable);
    return std::chrono::duration<double>(seconds ? std::atof(seconds) : 1.5);
}

TillSales total(const std::vector<TillSales>& each)
{
    TillSales sum;
    for (const TillSales& s : each) {
        sum.made += s.made;
        sum.duringPass += s.duringPass;
        sum.waited += s.waited;
        sum.longestSeconds = std::max(sum.longestSeconds, s.longestSeconds);
    }
    return sum;
}

}  // namespace

RunResult runProductWithSellingTill(const firebird::ConnectionParams& database)
{
    // The sales are dealt out in turn, so together the tills sell at the
    // planned pace and each at a share of it.
    const std::vector<SoldItem> items = soldItemsForThisRun(kTillSales);
    const auto pace = std::chrono::duration_cast<SellingTill::Clock::duration>(salesSpread() / kTillSales);
    std::vector<std::unique_ptr<SellingTill>> tills;
    for (std::size_t t = 0; t < kTills; ++t) {
        std::vector<SoldItem> share;
        for (std::size_t i = t; i < items.size(); i += kTills) share.push_back(items[i]);
        tills.push_back(std::make_unique<SellingTill>(database, std::move(share), pace * kTills));
    }
    firebird::DatabaseSession session;
    session.connect(database);

    for (auto& till : tills) till->start();
    RunResult result = runTimedPass(session);
    const auto committed = SellingTill::Clock::now();
    std::vector<TillSales> sales;
    for (auto& till : tills) sales.push_back(till->stop(committed));
    result.sales = total(sales);
    session.disconnect();
    return result;
}

}  // namespace update_bench
