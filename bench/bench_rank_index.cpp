// The ranking's order-statistic index: a rank query and a new best at 10k,
// 100k and 1M players (the cost should grow with log n, not n).

#include <benchmark/benchmark.h>

#include <map>
#include <random>

#include "rank_index.h"

namespace {

RankIndex& Filled(int64_t players) {
    static std::map<int64_t, RankIndex> cache;
    auto [it, fresh] = cache.try_emplace(players);
    if (fresh) {
        std::mt19937 rng(1);
        for (int64_t p = 0; p < players; ++p) it->second.Offer(uint32_t(p + 1), rng() % 100000, p + 1);
    }
    return it->second;
}

void BM_RankOf(benchmark::State& state) {
    RankIndex& index = Filled(state.range(0));
    std::mt19937 rng(2);
    for (auto _ : state) benchmark::DoNotOptimize(index.RankOf(uint32_t(1 + rng() % state.range(0))));
}
BENCHMARK(BM_RankOf)->Arg(10000)->Arg(100000)->Arg(1000000);

void BM_Top50(benchmark::State& state) {
    RankIndex& index = Filled(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(index.Top(50));
}
BENCHMARK(BM_Top50)->Arg(10000)->Arg(100000)->Arg(1000000);

void BM_OfferNewBest(benchmark::State& state) {
    RankIndex& index = Filled(state.range(0));
    std::mt19937 rng(3);
    int64_t seq = 1 << 30;
    uint32_t score = 100000;
    for (auto _ : state) index.Offer(uint32_t(1 + rng() % state.range(0)), ++score, ++seq);
}
BENCHMARK(BM_OfferNewBest)->Arg(10000)->Arg(100000)->Arg(1000000);

}  // namespace

BENCHMARK_MAIN();
