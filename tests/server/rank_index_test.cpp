#include "rank_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "periods.h"
#include "rank_store.h"
#include "support/temp_dir.h"

namespace {

struct Best {
    uint32_t score = 0;
    int64_t seq = 0;
    uint32_t records = 0;
};

// Rank, record count, size and the whole list order against a plain recount.
void ExpectAgrees(const RankIndex& index, const std::map<uint32_t, Best>& best) {
    ASSERT_EQ(index.Size(), best.size());
    std::map<uint32_t, uint32_t> atScore;  // score -> players with it
    for (const auto& [player, b] : best) ++atScore[b.score];
    for (const auto& [player, b] : best) {
        uint32_t higher = 0;
        for (auto it = atScore.upper_bound(b.score); it != atScore.end(); ++it) higher += it->second;
        ASSERT_EQ(index.RankOf(player), higher + 1) << player;
        ASSERT_EQ(index.RecordsOf(player), b.records) << player;
    }
    std::vector<std::tuple<int64_t, int64_t, uint32_t>> order;
    for (const auto& [player, b] : best) order.emplace_back(-int64_t(b.score), b.seq, player);
    std::sort(order.begin(), order.end());
    auto top = index.Top(order.size() + 1);
    ASSERT_EQ(top.size(), order.size());
    for (size_t i = 0; i < top.size(); ++i) {
        ASSERT_EQ(top[i].player, std::get<2>(order[i])) << i;
        ASSERT_EQ(top[i].score, uint32_t(-std::get<0>(order[i])));
    }
    EXPECT_EQ(index.RankOf(100000), 0u);
    EXPECT_EQ(index.RecordsOf(100000), 0u);
}

// Random offers, one at a time or first in bulk and then one at a time (new
// bests move entries between blocks, fill them past their size and empty
// them), from one block to thousands of players.
TEST(RankIndex, AgreesWithARecountOfEveryOffer) {
    struct Case {
        uint32_t players, scores;
        int offers, bulk;  // the first `bulk` offers go in bulk
    };
    for (const Case& c : {Case{300, 50, 5000, 0}, Case{5000, 20, 30000, 0}, Case{5000, 100000, 30000, 0},
                          Case{6000, 40, 40000, 20000}, Case{20000, 1000, 60000, 60000}}) {
        SCOPED_TRACE(testing::Message() << c.players << " players, " << c.bulk << " in bulk");
        std::mt19937 rng(7);
        RankIndex index;
        std::map<uint32_t, Best> best;
        if (c.bulk) index.BeginBulk();
        for (int64_t seq = 1; seq <= c.offers; ++seq) {
            if (seq == c.bulk + 1 && c.bulk) index.EndBulk();
            uint32_t player = 1 + rng() % c.players, score = rng() % c.scores;
            // Later offers mostly climb, as players do, so entries keep moving.
            if (seq > c.offers / 2) score += uint32_t(seq / 64);
            index.Offer(player, score, seq);
            auto [it, fresh] = best.try_emplace(player, Best{score, seq, 0});
            ++it->second.records;
            if (!fresh && score > it->second.score) it->second.score = score, it->second.seq = seq;
        }
        if (c.bulk == c.offers) index.EndBulk();
        ExpectAgrees(index, best);
    }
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
