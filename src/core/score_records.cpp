#include "core/score_records.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "core/consts.h"
#include "core/save_mng.h"
#include "platform/scene/log.h"

namespace {

using Entry = ScoreRecords::Entry;

std::vector<Entry> SortedByScore(std::vector<Entry> entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.second.second > b.second.second; });
    return entries;
}

// Entries with from <= time <= to, in iteration order. Ticks are compared
// directly so a "from" before the first representable day still works.
std::vector<Entry> Between(const ScoreRecordDic& map, int64_t fromTicks, int64_t toTicks) {
    std::vector<Entry> out;
    for (auto& e : map.Entries())
        if (e.second.first.ticks >= fromTicks && e.second.first.ticks <= toTicks) out.push_back(e);
    return out;
}

// The lowest-scoring entry of `map` that `take` accepts, first in iteration
// order on ties; null when it accepts none.
template <class Pred>
std::optional<int32_t> LowestKey(const ScoreRecordDic& map, Pred take) {
    std::optional<Entry> lowest;
    for (const auto& e : map.Entries())
        if (take(e) && (!lowest || e.second.second < lowest->second.second)) lowest = e;
    if (!lowest) return std::nullopt;
    return lowest->first;
}

}  // namespace

std::vector<Entry> ScoreRecords::All(const ScoreRecordDic& map) {
    return SortedByScore(map.Entries());
}

std::vector<Entry> ScoreRecords::LastMonth(const ScoreRecordDic& map, DateTime now) {
    return SortedByScore(Between(map, now.ticks - MONTH_DAYS * DateTime::TICKS_PER_DAY, now.ticks));
}

std::vector<Entry> ScoreRecords::LastToday(const ScoreRecordDic& map, DateTime now) {
    return SortedByScore(Between(map, now.Date().ticks, now.ticks));
}

int32_t ScoreRecords::NextKey(const ScoreRecordDic& map) {
    auto entries = map.Entries();
    if (entries.empty()) return 0;
    int32_t largest = std::numeric_limits<int32_t>::min();
    for (const auto& e : entries) largest = std::max(largest, e.first);
    if (largest < std::numeric_limits<int32_t>::max()) return largest + 1;
    // At most about MAX_ENTRIES + 1 keys are taken, so a free one is near 0.
    int32_t key = 0;
    while (map.Contains(key)) ++key;
    Debug::LogWarning("Score record keys exhausted; reusing free key " + std::to_string(key));
    return key;
}

int32_t ScoreRecords::Add(ScoreRecordDic& map, DateTime now, uint32_t score) {
    int32_t key = NextKey(map);
    map.Set(key, {now, score});
    if (map.size() <= MAX_ENTRIES) return key;

    int64_t cutoff = now.ticks - DateTime::TICKS_PER_DAY;
    auto isOld = [&](const Entry& e) { return e.second.first.ticks <= cutoff; };
    auto isNotNew = [&](const Entry& e) { return e.first != key; };
    // With nothing a day old the map is still kept bounded, but the round that
    // has just been played is never the one dropped.
    std::optional<int32_t> victim = LowestKey(map, isOld);
    if (!victim) victim = LowestKey(map, isNotNew);
    if (victim) map.Remove(*victim);
    return key;
}

uint32_t ScoreRecords::Best(const ScoreRecordDic& map) {
    uint32_t best = 0;
    for (const auto& e : map.Entries()) best = std::max(best, e.second.second);
    return best;
}

uint32_t ScoreRecords::KeepRound(uint32_t& bestScore, ScoreRecordDic& map, uint32_t score, DateTime now) {
    uint32_t storedBest = SaveMng::Load(Consts::SAVE_BEST_SCORE, uint32_t(0));
    // The stored form keeps no freed slots, so the map in memory stays the one
    // built on while nobody else has written: the next entry then takes the
    // last removed entry's place, as it would have without a store.
    if (auto stored = SaveMng::LoadDict<ScoreRecordDic>(Consts::SAVE_MY_RECORD_LIST); !(stored == map))
        map = std::move(stored);
    bestScore = std::max({storedBest, Best(map), bestScore});
    const uint32_t before = bestScore;
    if (score == 0) return before;  // nothing to store; memory has caught up with the store
    bestScore = std::max(bestScore, score);
    if (bestScore != storedBest) SaveMng::Save(Consts::SAVE_BEST_SCORE, bestScore);
    Add(map, now, score);
    SaveMng::SaveDict(Consts::SAVE_MY_RECORD_LIST, map);
    return before;
}
