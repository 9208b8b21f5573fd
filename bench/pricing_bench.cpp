// Time of the per-row selling-price computation of the update pass:
// price / old factor -> money -> RoundToValue("N", ..., 0.0500) -> x new
// factor -> general text form. One benchmark iteration is one row.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "pricing/SellingPrice.h"

namespace {

// Shelf prices as a back office holds them: mostly small amounts in whole
// cents, many ending in .99 / .95 / .50 / .00, some large ones.
std::vector<double> realisticPrices()
{
    std::mt19937_64 random(42);
    std::uniform_int_distribution<int> units(0, 199);
    std::uniform_int_distribution<int> bigUnits(200, 99999);
    std::uniform_int_distribution<int> anyCents(0, 99);
    std::uniform_int_distribution<int> kind(0, 9);
    const int commonEndings[] = {99, 95, 50, 0, 49, 90};
    std::vector<double> prices;
    prices.reserve(4096);
    while (prices.size() < 4096) {
        const int k = kind(random);
        const int whole = k == 9 ? bigUnits(random) : units(random);
        const int cents = k < 5 ? commonEndings[random() % 6] : anyCents(random);
        const double price = whole + cents / 100.0;
        if (price > 0)
            prices.push_back(price);
    }
    return prices;
}

void BM_SellingPriceRow(benchmark::State& state)
{
    const std::vector<double> prices = realisticPrices();
    const double oldFactor = pricing::taxFactor(6);
    const double newFactor = pricing::taxFactor(7);
    const double roundValue = 0.05;
    std::size_t i = 0;
    for (auto _ : state) {
        const double newPrice = pricing::newSellingPrice(prices[i], oldFactor, newFactor, roundValue);
        std::string text = pricing::sellingPriceText(newPrice);
        benchmark::DoNotOptimize(text);
        i = (i + 1) & (prices.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SellingPriceRow);

}  // namespace

BENCHMARK_MAIN();
