#pragma once
// The saved records of the global state. They are plain values; the save store
// writes the serialisable ones as class objects, so member names and order
// here are part of the stored format.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/consts.h"
#include "platform/scene/datetime.h"

struct SettingInfo {
    Consts::FruitsRotationType fruitsRotation = Consts::FruitsRotationType::LongPress;
};

struct AdsInfo {
    DateTime lastInterstitialTime = DateTime::MinValue();
    DateTime lastBannerTime = DateTime::MinValue();
    DateTime lastAppOpendTime = DateTime::MinValue();
};

struct ChangeFruitsNumInfo {
    int32_t restPlayNum = 0;
};

// A map that iterates in insertion order, with the most recently freed slot
// reused by the next insertion: the iteration order that stored dictionaries
// keep (a .NET dictionary's free list).
template <class K, class V>
class OrderedDict {
public:
    using Entry = std::pair<K, V>;

    bool Contains(const K& k) const { return Find(k) != nullptr; }
    V* Find(const K& k) {
        for (auto& e : _slots)
            if (e.used && e.kv.first == k) return &e.kv.second;
        return nullptr;
    }
    const V* Find(const K& k) const { return const_cast<OrderedDict*>(this)->Find(k); }
    // Inserts or replaces.
    void Set(const K& k, V v) {
        if (V* existing = Find(k)) {
            *existing = std::move(v);
            return;
        }
        ++_count;
        if (!_free.empty()) {
            _slots[_free.back()] = {{k, std::move(v)}, true};
            _free.pop_back();
            return;
        }
        _slots.push_back({{k, std::move(v)}, true});
    }
    bool Remove(const K& k) {
        for (size_t i = 0; i < _slots.size(); ++i)
            if (_slots[i].used && _slots[i].kv.first == k) {
                _slots[i].used = false;
                _free.push_back(i);
                --_count;
                return true;
            }
        return false;
    }
    void Clear() {
        _slots.clear();
        _free.clear();
        _count = 0;
    }
    size_t size() const { return _count; }
    bool empty() const { return _count == 0; }
    // Entries in iteration order.
    std::vector<Entry> Entries() const {
        std::vector<Entry> out;
        out.reserve(_count);
        for (const auto& e : _slots)
            if (e.used) out.push_back(e.kv);
        return out;
    }
    bool operator==(const OrderedDict& o) const { return Entries() == o.Entries(); }

private:
    struct Slot {
        Entry kv;
        bool used = false;
    };
    std::vector<Slot> _slots;
    std::vector<size_t> _free;  // freed slots, most recent last
    size_t _count = 0;
};

struct UnLockInfo {
    DateTime lastLoginDate = DateTime::MinValue();
    int32_t continuousLoginCnt = 0;
    int32_t challengeCnt = 0;
    OrderedDict<Consts::FruitsType, bool> dinosaurUnlockDic = DefaultUnlockDic();

    static OrderedDict<Consts::FruitsType, bool> DefaultUnlockDic() {
        using F = Consts::FruitsType;
        OrderedDict<F, bool> d;
        d.Set(F::Apple, true);
        d.Set(F::Cherry, true);
        d.Set(F::Grapes, false);
        d.Set(F::Melon, false);
        d.Set(F::Orange, false);
        d.Set(F::Peach, false);
        d.Set(F::Pear, false);
        d.Set(F::Persimmon, true);
        d.Set(F::Pineapple, true);
        d.Set(F::Strawberry, false);
        d.Set(F::Watermelon, false);
        return d;
    }
};

struct AvatarInfo {};

struct ArcadeModeRecord {
    int32_t level = 1;
};

struct NotDispAppOpendTarget {
    bool isNotPlayGame = true;
    bool isExecutedReward = false;
    bool isExecutedInterstitial = false;
    bool isExecutedReview = false;

    bool IsNotDispAppOpenAds() const {
        return isNotPlayGame || isExecutedReward || isExecutedInterstitial || isExecutedReview;
    }
    void ResetParam() {
        isExecutedReward = false;
        isExecutedInterstitial = false;
        isExecutedReview = false;
    }
};

// Own score history: key -> (local time the round ended, score).
using ScoreRecord = std::pair<DateTime, uint32_t>;
using ScoreRecordDic = OrderedDict<int32_t, ScoreRecord>;
