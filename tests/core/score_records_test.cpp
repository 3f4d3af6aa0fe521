#include "core/score_records.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/consts.h"
#include "core/save_mng.h"
#include "platform/storage/prefs_store.h"

namespace {

const DateTime NOW = DateTime::FromCivil(2024, 3, 15, 14, 30, 0);

std::vector<int32_t> Keys(const std::vector<ScoreRecords::Entry>& entries) {
    std::vector<int32_t> keys;
    for (const auto& e : entries) keys.push_back(e.first);
    return keys;
}

std::vector<int32_t> Keys(const ScoreRecordDic& map) {
    return Keys(map.Entries());
}

ScoreRecordDic MapOf(std::initializer_list<std::pair<int32_t, ScoreRecord>> entries) {
    ScoreRecordDic map;
    for (const auto& [k, v] : entries) map.Set(k, v);
    return map;
}

TEST(ScoreRecordsQuery, PeriodBoundaries) {
    const DateTime monthAgo = NOW.AddDays(-31);
    const DateTime midnight = DateTime::FromCivil(2024, 3, 15);
    auto map = MapOf({
        {0, {monthAgo, 10}},                         // exactly 31 days: in the month
        {1, {monthAgo.AddSeconds(-1), 20}},          // one second more: out
        {2, {midnight, 30}},                         // today from 00:00:00
        {3, {midnight.AddSeconds(-1), 40}},          // yesterday 23:59:59
        {4, {NOW, 50}},                              // now itself
        {5, {NOW.AddSeconds(1), 60}},                // a clock set back: full list only
        {6, {DateTime::FromCivil(2023, 1, 1), 70}},  // long ago
    });
    EXPECT_EQ(Keys(ScoreRecords::All(map)), (std::vector<int32_t>{6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(Keys(ScoreRecords::LastMonth(map, NOW)), (std::vector<int32_t>{4, 3, 2, 0}));
    EXPECT_EQ(Keys(ScoreRecords::LastToday(map, NOW)), (std::vector<int32_t>{4, 2}));
}

TEST(ScoreRecordsQuery, EqualScoresKeepIterationOrderIncludingReusedSlots) {
    auto map = MapOf({{0, {NOW, 5}}, {1, {NOW, 9}}, {2, {NOW, 5}}, {3, {NOW, 5}}});
    map.Remove(0);
    map.Set(7, {NOW, 5});  // takes the slot of key 0, so it comes first among the fives
    EXPECT_EQ(Keys(ScoreRecords::All(map)), (std::vector<int32_t>{1, 7, 2, 3}));
    EXPECT_EQ(Keys(ScoreRecords::LastToday(map, NOW)), (std::vector<int32_t>{1, 7, 2, 3}));
}

TEST(ScoreRecordsQuery, TheMostRecentlyFreedSlotIsReusedFirst) {
    ScoreRecordDic map = MapOf({{0, {NOW, 1}}, {1, {NOW, 1}}, {2, {NOW, 1}}, {3, {NOW, 1}}});
    map.Remove(0);
    map.Remove(2);
    map.Set(8, {NOW, 1});  // into key 2's slot, as a stored dictionary's free list gives
    map.Set(9, {NOW, 1});  // then key 0's
    EXPECT_EQ(Keys(ScoreRecords::All(map)), (std::vector<int32_t>{9, 1, 8, 3}));
}

TEST(ScoreRecordsQuery, EqualScoresKeepIterationOrderInALongList) {
    // Long enough that an unstable sort would shuffle equal scores.
    ScoreRecordDic map;
    for (int32_t k = 0; k < 100; ++k) map.Set(k, {NOW, uint32_t(k % 3)});
    auto list = ScoreRecords::All(map);
    ASSERT_EQ(list.size(), 100u);
    for (size_t i = 1; i < list.size(); ++i) {
        const auto& a = list[i - 1];
        const auto& b = list[i];
        ASSERT_GE(a.second.second, b.second.second);
        if (a.second.second == b.second.second) {
            ASSERT_LT(a.first, b.first) << "at " << i;
        }
    }
}

TEST(ScoreRecordsQuery, ResultIsIndependentOfTheMap) {
    auto map = MapOf({{0, {NOW, 5}}});
    auto list = ScoreRecords::All(map);
    map.Set(0, {NOW, 99});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].second.second, 5u);
}

TEST(ScoreRecordsKey, Assignment) {
    ScoreRecordDic map;
    EXPECT_EQ(ScoreRecords::NextKey(map), 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ScoreRecords::Add(map, NOW, 100 + i), i);
    EXPECT_EQ(ScoreRecords::NextKey(map), 5);
    map.Remove(4);  // the largest key goes: it is given again
    EXPECT_EQ(ScoreRecords::NextKey(map), 4);
    map.Remove(0);  // a gap below changes nothing
    EXPECT_EQ(ScoreRecords::NextKey(map), 4);

    // Keys need not be dense or start at 0 in a stored map.
    EXPECT_EQ(ScoreRecords::NextKey(MapOf({{-7, {NOW, 1}}})), -6);
    EXPECT_EQ(ScoreRecords::NextKey(MapOf({{3, {NOW, 1}}, {41, {NOW, 1}}, {12, {NOW, 1}}})), 42);
}

TEST(ScoreRecordsKey, TopOfRangeTakesAFreeKeyInsteadOfOverflowing) {
    constexpr int32_t TOP = std::numeric_limits<int32_t>::max();
    auto map = MapOf({{TOP, {NOW, 1}}, {0, {NOW, 1}}, {1, {NOW, 1}}});
    EXPECT_EQ(ScoreRecords::NextKey(map), 2);
}

// A full map of MAX_ENTRIES entries with keys 0..99, all scoring 1000 + key,
// dated `age` before NOW.
ScoreRecordDic FullMap(double ageSeconds) {
    ScoreRecordDic map;
    for (int32_t k = 0; k < int32_t(ScoreRecords::MAX_ENTRIES); ++k)
        map.Set(k, {NOW.AddSeconds(-ageSeconds), uint32_t(1000 + k)});
    return map;
}

TEST(ScoreRecordsPrune, UpToMaxEntriesNothingIsRemoved) {
    ScoreRecordDic map = FullMap(2 * 86400);
    map.Remove(99);
    EXPECT_EQ(ScoreRecords::Add(map, NOW, 1), 99);
    EXPECT_EQ(map.size(), ScoreRecords::MAX_ENTRIES);
}

TEST(ScoreRecordsPrune, RemovesTheLowestOldEntry) {
    constexpr double DAY = 86400;
    struct Change {
        int32_t key;
        double ageSeconds;
        uint32_t score;
    };
    struct Case {
        const char* name;
        std::vector<Change> changes;  // on a full map of recent entries
        int32_t removed;
    };
    const Case cases[] = {
        {"lowest old", {{10, 2 * DAY, 500}, {50, 2 * DAY, 400}, {3, 60, 1}}, 50},
        {"tie by iteration order", {{70, 2 * DAY, 400}, {20, 2 * DAY, 400}}, 20},
        {"exactly a day counts", {{30, DAY, 5000}}, 30},
        {"a second under a day does not", {{30, DAY - 1, 1}, {60, 3 * DAY, 5000}}, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScoreRecordDic map = FullMap(60);
        for (const auto& ch : c.changes) map.Set(ch.key, {NOW.AddSeconds(-ch.ageSeconds), ch.score});

        int32_t added = ScoreRecords::Add(map, NOW, 0);  // the lowest score of all, yet kept
        EXPECT_EQ(added, 100);
        EXPECT_EQ(map.size(), ScoreRecords::MAX_ENTRIES);
        EXPECT_FALSE(map.Contains(c.removed));
        EXPECT_TRUE(map.Contains(added));
    }
}

TEST(ScoreRecordsPrune, NoneOldRemovesTheLowestOtherThanTheNewEntry) {
    ScoreRecordDic map = FullMap(60);
    map.Find(42)->second = 3;
    map.Find(17)->second = 3;  // same score, but 17 is met first
    EXPECT_EQ(ScoreRecords::Add(map, NOW, 1), 100);
    EXPECT_EQ(map.size(), ScoreRecords::MAX_ENTRIES);
    EXPECT_TRUE(map.Contains(100));
    EXPECT_FALSE(map.Contains(17));
    EXPECT_TRUE(map.Contains(42));
}

TEST(ScoreRecordsPrune, RemovedSlotIsReusedAndKeyContinues) {
    ScoreRecordDic map = FullMap(2 * 86400);  // key 0 is the lowest old entry
    ScoreRecords::Add(map, NOW, 7);           // key 100 added, key 0 removed
    EXPECT_FALSE(map.Contains(0));
    EXPECT_EQ(ScoreRecords::Add(map, NOW, 8), 101);  // takes key 0's slot; key 1 removed
    auto keys = Keys(map);
    EXPECT_EQ(keys.front(), 101);
    EXPECT_EQ(keys.back(), 100);
    EXPECT_FALSE(map.Contains(1));
}

class KeepRoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.OpenInMemory();
        PrefsStore::SetCurrent(&store);
    }
    void TearDown() override { PrefsStore::SetCurrent(nullptr); }

    PrefsStore store;
    uint32_t best = 0;
    ScoreRecordDic map;
};

TEST_F(KeepRoundTest, ScoreZeroStoresNothingButTakesUpWhatIsStored) {
    ScoreRecords::KeepRound(best, map, 0, NOW);
    EXPECT_EQ(best, 0u);
    EXPECT_TRUE(map.empty());
    EXPECT_TRUE(store.Keys().empty());

    // Another copy stored a round since this one loaded.
    best = 50;
    map.Set(0, {NOW.AddDays(-1), 50});
    ScoreRecordDic other = map;
    other.Set(1, {NOW.AddSeconds(-9), 80});
    store.SetString(Consts::SAVE_MY_RECORD_LIST, SaveMng::Serialize(other));
    store.SetString(Consts::SAVE_BEST_SCORE, "80");
    ScoreRecords::KeepRound(best, map, 0, NOW);
    EXPECT_EQ(best, 80u);
    EXPECT_EQ(map, other);
    EXPECT_EQ(store.GetString(Consts::SAVE_MY_RECORD_LIST), SaveMng::Serialize(other));
}

TEST_F(KeepRoundTest, BestRisesOnlyAndTheWholeMapIsStored) {
    ScoreRecords::KeepRound(best, map, 300, NOW);
    EXPECT_EQ(best, 300u);
    EXPECT_EQ(store.GetString(Consts::SAVE_BEST_SCORE), "300");

    ScoreRecords::KeepRound(best, map, 120, NOW.AddSeconds(5));
    EXPECT_EQ(best, 300u);
    EXPECT_EQ(store.GetString(Consts::SAVE_BEST_SCORE), "300");

    ScoreRecords::KeepRound(best, map, 4'294'967'295u, NOW.AddSeconds(9));
    EXPECT_EQ(SaveMng::Load(Consts::SAVE_BEST_SCORE, uint32_t(0)), 4'294'967'295u);

    auto stored = SaveMng::LoadDict<ScoreRecordDic>(Consts::SAVE_MY_RECORD_LIST);
    EXPECT_EQ(Keys(stored), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(stored, map);
    EXPECT_EQ(stored.Find(1)->first, NOW.AddSeconds(5));
    EXPECT_EQ(stored.Find(1)->second, 120u);
}

// What another copy of the game stored after this one loaded is built on, not
// written over.
TEST_F(KeepRoundTest, BuildsOnWhatAnotherCopyStored) {
    best = 40;  // loaded at start, before the other copy played
    map.Set(0, {NOW.AddDays(-1), 40});
    ScoreRecordDic other = map;
    other.Set(1, {NOW.AddSeconds(-30), 1760});
    SaveMng::SaveDict(Consts::SAVE_MY_RECORD_LIST, other);
    SaveMng::Save(Consts::SAVE_BEST_SCORE, uint32_t(1760));

    ScoreRecords::KeepRound(best, map, 15, NOW);
    EXPECT_EQ(best, 1760u);
    EXPECT_EQ(store.GetString(Consts::SAVE_BEST_SCORE), "1760");
    auto stored = SaveMng::LoadDict<ScoreRecordDic>(Consts::SAVE_MY_RECORD_LIST);
    EXPECT_EQ(stored, map);
    EXPECT_EQ(Keys(stored), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(stored.Find(1)->second, 1760u);
    EXPECT_EQ(stored.Find(2)->second, 15u);

    // A best only this copy knows (its own, or one whose save failed) is kept
    // too, and so is a record above a stored best that was lost.
    best = 5000;
    ScoreRecords::KeepRound(best, map, 20, NOW.AddSeconds(1));
    EXPECT_EQ(store.GetString(Consts::SAVE_BEST_SCORE), "5000");
    best = 0;
    SaveMng::Save(Consts::SAVE_BEST_SCORE, uint32_t(0));
    ScoreRecords::KeepRound(best, map, 20, NOW.AddSeconds(2));
    EXPECT_EQ(best, 1760u);
    EXPECT_EQ(store.GetString(Consts::SAVE_BEST_SCORE), "1760");
}

TEST_F(KeepRoundTest, StoredMapKeepsItsIterationOrderAfterPruning) {
    SaveMng::SaveDict(Consts::SAVE_MY_RECORD_LIST, FullMap(2 * 86400));
    ScoreRecords::KeepRound(best, map, 10, NOW);  // key 100 into a new slot, key 0 removed
    ScoreRecords::KeepRound(best, map, 11, NOW);  // key 101 into key 0's slot
    auto stored = SaveMng::LoadDict<ScoreRecordDic>(Consts::SAVE_MY_RECORD_LIST);
    EXPECT_EQ(stored.size(), ScoreRecords::MAX_ENTRIES);
    EXPECT_EQ(Keys(stored), Keys(map));
    EXPECT_EQ(Keys(stored).front(), 101);
    // Further rounds continue from the stored order and keys.
    EXPECT_EQ(ScoreRecords::NextKey(stored), 102);
}

}  // namespace
