#pragma once
// The answer records of the ranking server. RankToday, RankDisplayInfo and
// RankDisplayList are the wire records both sides share; the records of the
// online mode are declared for its format, and no request fills them.

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/wire.h"

struct RankDisplayOnlineList {
    std::string user_name;
    int32_t rate = 0;
};

struct RankDisplayInfoOnline {
    uint32_t myRank = 0;
    std::vector<RankDisplayOnlineList> rankList;
    void Clear() {
        myRank = 0;
        rankList.clear();
    }
};

struct OnlineRecord {
    int32_t win = 0;
    int32_t lose = 0;
    int32_t rate = 0;
    int32_t winningStreak = 0;
    void Clear() { *this = {}; }
};

struct ResultDispInfo {
    float personalRecordScore = 0;
};

struct RecordItem {
    uint32_t height = 0;
    uint32_t blocknum = 0;
};
