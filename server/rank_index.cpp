#include "rank_index.h"

#include <limits>

void RankIndex::Offer(uint32_t player, uint32_t score, int64_t seq) {
    auto [it, fresh] = _best.try_emplace(player, Entry{player, score, seq});
    if (!fresh) {
        Entry& e = it->second;
        if (score < e.score || (score == e.score && seq >= e.seq)) return;
        _tree.erase(Key{-int64_t(e.score), e.seq, player});
        e.score = score;
        e.seq = seq;
    }
    _tree.insert(Key{-int64_t(score), seq, player});
}

uint32_t RankIndex::RankOf(uint32_t player) const {
    auto it = _best.find(player);
    if (it == _best.end()) return 0;
    Key firstOfScore{-int64_t(it->second.score), std::numeric_limits<int64_t>::min(), 0};
    return uint32_t(_tree.order_of_key(firstOfScore) + 1);
}

std::vector<RankIndex::Entry> RankIndex::Top(size_t n) const {
    std::vector<Entry> out;
    for (auto it = _tree.begin(); it != _tree.end() && out.size() < n; ++it)
        out.push_back({std::get<2>(*it), uint32_t(-std::get<0>(*it)), std::get<1>(*it)});
    return out;
}

void RankIndex::Clear() {
    _tree.clear();
    _best.clear();
}
