#pragma once
// The player's own score history as plain functions over the record map, so the
// queries and the upkeep can be run against any map and any "now".
//
// Ties are decided by the map's iteration order (insertion order, with a
// removed entry's slot reused), which is why sorting here is always stable.

#include <cstdint>
#include <vector>

#include "core/records.h"
#include "platform/scene/datetime.h"

class ScoreRecords {
public:
    using Entry = ScoreRecordDic::Entry;  // key -> (time the round ended, score)

    // The map is kept at about this many entries.
    static constexpr size_t MAX_ENTRIES = 100;
    // "Last month" reaches back this many days of 24 hours.
    static constexpr int64_t MONTH_DAYS = 31;

    ScoreRecords() = delete;

    // New lists, highest score first; equal scores in map iteration order.
    static std::vector<Entry> All(const ScoreRecordDic& map);
    // now - 31 days <= time <= now.
    static std::vector<Entry> LastMonth(const ScoreRecordDic& map, DateTime now);
    // Midnight of now's day <= time <= now.
    static std::vector<Entry> LastToday(const ScoreRecordDic& map, DateTime now);

    // 0 for an empty map, else the largest key + 1. Should the largest key be
    // the top of the range (only a damaged store can hold that), the smallest
    // free non-negative key instead of an overflow.
    static int32_t NextKey(const ScoreRecordDic& map);

    // Adds (now, score) under NextKey and, when the map then holds more than
    // MAX_ENTRIES, removes one entry: the lowest-scoring one at least a day
    // old, or, when none is that old, the lowest-scoring one other than the
    // entry just added. Returns the key of the new entry.
    static int32_t Add(ScoreRecordDic& map, DateTime now, uint32_t score);

    // The highest score of the map; 0 when it is empty.
    static uint32_t Best(const ScoreRecordDic& map);

    // The end of a round with `score`, applied to what is stored, since
    // another copy of the game may have stored rounds since this one loaded:
    // the best becomes the highest of the stored best, the stored records,
    // `bestScore` and `score`, and is stored when it rose
    // ("save_best_score"); the round is added to the stored map, pruned as
    // Add does, and the whole map stored ("save_my_record_list").
    // `bestScore` and `map` come back as stored. Call it inside a SaveMng
    // transaction so nothing writes between the read and the write. A score
    // of 0 stores nothing; memory still takes up what is stored. Returns the
    // best as it stood before this round.
    static uint32_t KeepRound(uint32_t& bestScore, ScoreRecordDic& map, uint32_t score, DateTime now);
};
