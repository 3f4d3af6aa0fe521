#pragma once
// Each player's best score in one period, kept so that a rank (1 + the players
// with a strictly higher best), the top of the list and a new best cost about
// log n however many players there are, in about 35 bytes a player.
//
// The best of each player sits in a table indexed by id, in pages made on
// first use (ids are handed out densely from 1); the list order sits in sorted
// blocks of at most BLOCK entries, with a Fenwick tree over the block sizes
// for the count of entries ahead of a block.

#include <cstdint>
#include <memory>
#include <vector>

class RankIndex {
public:
    struct Entry {
        uint32_t player = 0;
        uint32_t score = 0;
        int64_t seq = 0;  // when the player first reached `score`: the record's id
    };

    // One record: keeps the higher score; for an equal score, the earlier seq.
    void Offer(uint32_t player, uint32_t score, int64_t seq);
    // 0 when the player has no score here.
    uint32_t RankOf(uint32_t player) const;
    // How many records were offered for the player.
    uint32_t RecordsOf(uint32_t player) const;
    size_t Size() const { return _size; }
    // Best first; ties by seq.
    std::vector<Entry> Top(size_t n) const;
    void Clear();

    // Offers between BeginBulk and EndBulk only keep each player's best; the
    // order is sorted once at the end (a million players in a fraction of a
    // second instead of a million ordered inserts). Nothing may be read in
    // between.
    void BeginBulk();
    void EndBulk();

private:
    struct Slot {
        uint32_t score = 0;
        uint32_t records = 0;  // 0: no best here
        int64_t seq = 0;
    };
    static constexpr uint32_t PAGE_BITS = 12;
    static constexpr size_t BLOCK = 1024, BULK_FILL = 896;

    const Slot* Find(uint32_t player) const;
    Slot& At(uint32_t player);
    size_t BlockFor(const Entry& e) const;
    size_t Ahead(size_t block) const;  // entries in the blocks before `block`
    void Insert(const Entry& e);
    void Erase(const Entry& e);
    void Resize(size_t block, int delta);
    void IndexBlocks();

    std::vector<std::unique_ptr<Slot[]>> _pages;
    std::vector<std::vector<Entry>> _blocks;
    std::vector<uint32_t> _fenwick;  // over _blocks' sizes
    size_t _size = 0;
    bool _bulk = false;
};
