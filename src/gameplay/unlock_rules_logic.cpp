#include "gameplay/unlock_rules_logic.h"

#include <algorithm>
#include <limits>

namespace {

// A stored count at the top of the range must not wrap to negative.
int32_t Increment(int32_t n) {
    return n == std::numeric_limits<int32_t>::max() ? n : n + 1;
}

}  // namespace

void UnlockRules::CountRound(UnLockInfo& info) {
    info.challengeCnt = Increment(info.challengeCnt);
}

void UnlockRules::Check(UnLockInfo& info, uint32_t score) {
    for (const auto& t : SCORE_THRESHOLDS) {
        if (score < t.score) break;
        info.dinosaurUnlockDic.Set(t.kind, true);
    }
    if (info.challengeCnt >= STRAWBERRY_CHALLENGE_CNT)
        info.dinosaurUnlockDic.Set(Consts::FruitsType::Strawberry, true);
    if (info.challengeCnt >= PEACH_CHALLENGE_CNT) info.dinosaurUnlockDic.Set(Consts::FruitsType::Peach, true);
    if (info.continuousLoginCnt >= PEACH_CONTINUOUS_LOGIN_CNT)
        info.dinosaurUnlockDic.Set(Consts::FruitsType::Peach, true);
}

// The same rules as Check, read the other way. (The login count unlocks only
// Peach, which its score and round rules name first.)
UnlockRules::Condition UnlockRules::HowToUnlock(Consts::FruitsType kind) {
    for (const auto& t : SCORE_THRESHOLDS)
        if (t.kind == kind) return {Condition::By::Score, t.score};
    if (kind == Consts::FruitsType::Strawberry) return {Condition::By::Rounds, STRAWBERRY_CHALLENGE_CNT};
    if (kind == Consts::FruitsType::Peach) return {Condition::By::Rounds, PEACH_CHALLENGE_CNT};
    return {};
}

void UnlockRules::CountLogin(UnLockInfo& info, DateTime now) {
    int64_t days = (now.Date().ticks - info.lastLoginDate.Date().ticks) / DateTime::TICKS_PER_DAY;
    if (days == 0)
        info.continuousLoginCnt = std::max(info.continuousLoginCnt, 1);  // today already counts as one
    else if (days == 1)
        info.continuousLoginCnt = std::max(Increment(info.continuousLoginCnt), 1);
    else
        info.continuousLoginCnt = 1;
    info.lastLoginDate = now;
}
