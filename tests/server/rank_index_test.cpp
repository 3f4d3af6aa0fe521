#include "rank_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "periods.h"
#include "rank_store.h"
#include "support/temp_dir.h"

namespace {

// Against a plain recount of random offers: rank, size and the list order.
TEST(RankIndex, AgreesWithARecountOfEveryOffer) {
    std::mt19937 rng(7);
    RankIndex index;
    std::map<uint32_t, std::pair<uint32_t, int64_t>> best;  // player -> (score, first seq)
    for (int64_t seq = 1; seq <= 5000; ++seq) {
        uint32_t player = rng() % 300, score = rng() % 50;  // few scores: many ties
        index.Offer(player, score, seq);
        auto [it, fresh] = best.try_emplace(player, score, seq);
        if (!fresh && score > it->second.first) it->second = {score, seq};
    }
    ASSERT_EQ(index.Size(), best.size());
    for (const auto& [player, b] : best) {
        uint32_t higher = uint32_t(
            std::count_if(best.begin(), best.end(), [&](auto& o) { return o.second.first > b.first; }));
        ASSERT_EQ(index.RankOf(player), higher + 1) << player;
    }
    std::vector<std::tuple<int64_t, int64_t, uint32_t>> order;
    for (const auto& [player, b] : best) order.emplace_back(-int64_t(b.first), b.second, player);
    std::sort(order.begin(), order.end());
    auto top = index.Top(50);
    ASSERT_EQ(top.size(), 50u);
    for (size_t i = 0; i < top.size(); ++i) {
        EXPECT_EQ(top[i].player, std::get<2>(order[i])) << i;
        EXPECT_EQ(top[i].score, uint32_t(-std::get<0>(order[i])));
    }
    EXPECT_EQ(index.RankOf(100000), 0u);
}

TEST(RankIndex, AnEqualScoreOfferedEarlierMovesThePlayerUp) {
    RankIndex index;
    index.Offer(1, 10, 5);
    index.Offer(2, 10, 3);
    index.Offer(1, 10, 1);  // a rebuild may offer an older record after a newer one
    auto top = index.Top(2);
    EXPECT_EQ(top[0].player, 1u);
    EXPECT_EQ(top[0].seq, 1);
    EXPECT_EQ(index.RankOf(2), 1u);
}

TEST(Periods, DaysAndMonthsFollowTheZonesCalendar) {
    // The tests run in Asia/Tokyo (UTC+9): 15:00 UTC is already the next day.
    const int64_t utc20240131_1500 = 1706713200000;
    Periods before = PeriodsAt(utc20240131_1500 - 1), after = PeriodsAt(utc20240131_1500);
    EXPECT_EQ(before.day.key, 20240131);
    EXPECT_EQ(before.month.key, 202401);
    EXPECT_EQ(after.day.key, 20240201);
    EXPECT_EQ(after.month.key, 202402);
    EXPECT_EQ(after.day.start, utc20240131_1500);
    EXPECT_EQ(after.day.end - after.day.start, 24 * 3600 * 1000);
    EXPECT_EQ(after.month.end, utc20240131_1500 + 29LL * 24 * 3600 * 1000);  // 2024 is a leap year
    EXPECT_EQ(before.day.end, after.day.start);
    EXPECT_FALSE(UseTimeZone("Nowhere/Atlantis"));
    EXPECT_FALSE(UseTimeZone("../../etc/passwd"));
}

TEST(SqliteStore, ASecondServerOnTheSameFileIsRefused) {
    TempDir dir("orchard-lock");
    auto first = OpenStore("sqlite:" + dir / "rank.db", "");
    EXPECT_THROW(OpenStore("sqlite:" + dir / "rank.db", ""), StoreError);
    first.reset();
    EXPECT_NO_THROW(OpenStore("sqlite:" + dir / "rank.db", ""));
}

}  // namespace
