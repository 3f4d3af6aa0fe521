#include "core/score_records.h"

#include <algorithm>
#include <limits>
#include <string>

#include "platform/log.h"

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

// The key of the lowest-scoring entry that passes `take`, first in iteration
// order on ties; false when none passes.
template <class Pred>
bool LowestKey(const ScoreRecordDic& map, Pred take, int32_t& key) {
    const Entry* lowest = nullptr;
    auto entries = map.Entries();
    for (const auto& e : entries)
        if (take(e) && (lowest == nullptr || e.second.second < lowest->second.second)) lowest = &e;
    if (lowest != nullptr) key = lowest->first;
    return lowest != nullptr;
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
    int32_t victim = 0;
    bool found = LowestKey(
        map, [&](const Entry& e) { return e.second.first.ticks <= cutoff; }, victim);
    // Nothing a day old: still keep the map bounded, but never drop the round
    // that has just been played.
    if (!found)
        found = LowestKey(
            map, [&](const Entry& e) { return e.first != key; }, victim);
    if (found) map.Remove(victim);
    return key;
}
