#pragma once
// Each player's best score in one period, kept in an order-statistic tree so
// that a rank (1 + the players with a strictly higher best) and the top of the
// list cost O(log n) however many players there are.

#include <cstdint>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <functional>
#include <tuple>
#include <unordered_map>
#include <vector>

class RankIndex {
public:
    struct Entry {
        uint32_t player = 0;
        uint32_t score = 0;
        int64_t seq = 0;  // when the player first reached `score`: the record's id
    };

    // Keeps the higher score; for an equal score, the earlier seq.
    void Offer(uint32_t player, uint32_t score, int64_t seq);
    // 0 when the player has no score here.
    uint32_t RankOf(uint32_t player) const;
    size_t Size() const { return _best.size(); }
    // Best first; ties by seq.
    std::vector<Entry> Top(size_t n) const;
    void Clear();

private:
    // (-score, seq, player): ascending order is the list's order.
    using Key = std::tuple<int64_t, int64_t, uint32_t>;
    using Tree = __gnu_pbds::tree<Key, __gnu_pbds::null_type, std::less<Key>, __gnu_pbds::rb_tree_tag,
                                  __gnu_pbds::tree_order_statistics_node_update>;
    Tree _tree;
    std::unordered_map<uint32_t, Entry> _best;
};
