/*
 * Keeps players' bests in two views that must agree: a slot per player, found by id, and a sorted
 * list of the same bests cut into blocks. Offer updates the slot and moves the player's entry in
 * the list; RankOf goes from the slot to a list position, adding up the blocks ahead through the
 * tree. During a bulk load only the slots change, and EndBulk rebuilds list and tree from them.
 * Nothing here locks, so callers must keep writes apart from other calls.
 */
#include "rank_index.h"

#include <algorithm>
#include <limits>

namespace {

// The list order: higher score first, then the earlier seq.
bool Before(const RankIndex::Entry& a, const RankIndex::Entry& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.seq != b.seq) return a.seq < b.seq;
    // Makes the order total, so Erase finds the right entry even when score and seq agree.
    return a.player < b.player;
}

}  // namespace

const RankIndex::Slot* RankIndex::Find(uint32_t player) const {
    size_t page = player >> PAGE_BITS;
    if (page >= _pages.size() || !_pages[page]) return nullptr;
    // Player 5000 is page 1, slot 904 (5000 - 4096).
    const Slot& s = _pages[page][player & ((1u << PAGE_BITS) - 1)];
    return s.records ? &s : nullptr;
}

RankIndex::Slot& RankIndex::At(uint32_t player) {
    size_t page = player >> PAGE_BITS;
    if (page >= _pages.size()) _pages.resize(page + 1);
    if (!_pages[page]) _pages[page] = std::make_unique<Slot[]>(size_t(1) << PAGE_BITS);
    return _pages[page][player & ((1u << PAGE_BITS) - 1)];
}

void RankIndex::Offer(uint32_t player, uint32_t score, int64_t seq) {
    Slot& s = At(player);
    bool fresh = s.records == 0;
    // Saturates, because wrapping to 0 would mark the player as having no best.
    s.records = s.records == std::numeric_limits<uint32_t>::max() ? s.records : s.records + 1;
    if (!fresh && (score < s.score || (score == s.score && seq >= s.seq))) return;
    if (!_bulk) {
        // The old entry is found by its old score and seq, so this must run before the slot is
        // overwritten.
        if (!fresh) Erase({player, s.score, s.seq});
        Insert({player, score, seq});
    } else if (fresh) {
        ++_size;
    }
    s.score = score;
    s.seq = seq;
}

uint32_t RankIndex::RankOf(uint32_t player) const {
    const Slot* s = Find(player);
    if (!s) return 0;
    // The first entry of the player's score: everything before it is strictly higher.
    Entry first{0, s->score, std::numeric_limits<int64_t>::min()};
    size_t b = BlockFor(first);
    if (b == _blocks.size()) return uint32_t(_size + 1);
    const auto& block = _blocks[b];
    size_t within = size_t(std::lower_bound(block.begin(), block.end(), first, Before) - block.begin());
    // With scores 90, 80, 80, 70 both 80s get rank 2 and the 70 gets 4.
    return uint32_t(Ahead(b) + within + 1);
}

uint32_t RankIndex::RecordsOf(uint32_t player) const {
    const Slot* s = Find(player);
    return s ? s->records : 0;
}

std::vector<RankIndex::Entry> RankIndex::Top(size_t n) const {
    std::vector<Entry> out;
    for (const auto& block : _blocks)
        for (const Entry& e : block) {
            if (out.size() >= n) return out;
            out.push_back(e);
        }
    return out;
}

void RankIndex::Clear() {
    _pages.clear();
    _blocks.clear();
    _fenwick.clear();
    _size = 0;
    _bulk = false;
}

void RankIndex::BeginBulk() {
    // The slots and _size stay, so a bulk load adds to the bests already held.
    _blocks.clear();
    _fenwick.clear();
    _bulk = true;
}

void RankIndex::EndBulk() {
    _bulk = false;
    std::vector<Entry> all;
    all.reserve(_size);
    for (size_t p = 0; p < _pages.size(); ++p) {
        if (!_pages[p]) continue;
        for (uint32_t i = 0; i < (1u << PAGE_BITS); ++i) {
            const Slot& s = _pages[p][i];
            if (s.records) all.push_back({uint32_t(p << PAGE_BITS) | i, s.score, s.seq});
        }
    }
    std::sort(all.begin(), all.end(), Before);
    _blocks.clear();
    // 2000 entries become blocks of 896, 896 and 208; a full load leaves 128 places free, so early
    // inserts rarely split.
    for (size_t i = 0; i < all.size(); i += BULK_FILL) {
        auto& block = _blocks.emplace_back();
        block.reserve(BLOCK);
        block.assign(all.begin() + ptrdiff_t(i),
                     all.begin() + ptrdiff_t(std::min(all.size(), i + BULK_FILL)));
    }
    _size = all.size();
    IndexBlocks();
}

// The first block whose last entry is not before `e`; _blocks.size() when
// every entry is.
size_t RankIndex::BlockFor(const Entry& e) const {
    // back() needs every block non-empty, which is why Erase drops emptied ones.
    return size_t(std::partition_point(_blocks.begin(), _blocks.end(),
                                       [&](const std::vector<Entry>& b) { return Before(b.back(), e); }) -
                  _blocks.begin());
}

size_t RankIndex::Ahead(size_t block) const {
    size_t sum = 0;
    // Clears the lowest set bit each step: for block 6 it adds node 6 (blocks 4 and 5), then node
    // 4 (blocks 0 to 3).
    for (size_t i = block; i > 0; i &= i - 1) sum += _fenwick[i - 1];
    return sum;
}

void RankIndex::Resize(size_t block, int delta) {
    // Adds the lowest set bit each step; a delta of -1 wraps to 2^32 - 1, and the unsigned sum
    // then drops by one.
    for (size_t i = block + 1; i <= _fenwick.size(); i += i & (~i + 1)) _fenwick[i - 1] += uint32_t(delta);
}

void RankIndex::IndexBlocks() {
    _fenwick.assign(_blocks.size(), 0);
    for (size_t i = 0; i < _blocks.size(); ++i) {
        _fenwick[i] += uint32_t(_blocks[i].size());
        size_t parent = i + ((i + 1) & (~(i + 1) + 1));
        if (parent < _fenwick.size()) _fenwick[parent] += _fenwick[i];
    }
}

void RankIndex::Insert(const Entry& e) {
    ++_size;
    if (_blocks.empty()) {
        _blocks.emplace_back().reserve(BLOCK);
        _blocks.back().push_back(e);
        IndexBlocks();
        return;
    }
    size_t b = std::min(BlockFor(e), _blocks.size() - 1);
    auto& block = _blocks[b];
    block.insert(std::lower_bound(block.begin(), block.end(), e, Before), e);
    if (block.size() <= BLOCK) {
        Resize(b, +1);
        return;
    }
    std::vector<Entry> upper;
    upper.reserve(BLOCK);
    upper.assign(block.begin() + ptrdiff_t(BLOCK / 2), block.end());
    block.resize(BLOCK / 2);
    // Later blocks shift by one, so the tree is rebuilt rather than adjusted.
    _blocks.insert(_blocks.begin() + ptrdiff_t(b + 1), std::move(upper));
    IndexBlocks();
}

void RankIndex::Erase(const Entry& e) {
    size_t b = BlockFor(e);
    if (b == _blocks.size()) return;
    auto& block = _blocks[b];
    auto it = std::lower_bound(block.begin(), block.end(), e, Before);
    if (it == block.end() || Before(e, *it)) return;
    block.erase(it);
    --_size;
    if (!block.empty()) {
        Resize(b, -1);
        return;
    }
    _blocks.erase(_blocks.begin() + ptrdiff_t(b));
    IndexBlocks();
}
