#pragma once
// The avatar unlock rules and the login count as plain functions over the
// UnLockInfo record, so the stage and start-up only have to call and save.
// Rules only ever unlock; nothing locks an avatar again.

#include <cstdint>

#include "core/records.h"
#include "platform/scene/datetime.h"

class UnlockRules {
public:
    UnlockRules() = delete;

    // One unlock by the round's score: the thresholds are met from the lowest
    // up and the walk stops at the first one the score does not reach.
    struct ScoreThreshold {
        uint32_t score;
        Consts::FruitsType kind;
    };
    static constexpr ScoreThreshold SCORE_THRESHOLDS[] = {
        {1000, Consts::FruitsType::Apple},  {1500, Consts::FruitsType::Cherry},
        {2000, Consts::FruitsType::Grapes}, {2500, Consts::FruitsType::Melon},
        {3000, Consts::FruitsType::Orange}, {3500, Consts::FruitsType::Peach},
        {4000, Consts::FruitsType::Pear},   {4500, Consts::FruitsType::Watermelon},
    };
    static constexpr int32_t STRAWBERRY_CHALLENGE_CNT = 5;
    static constexpr int32_t PEACH_CHALLENGE_CNT = 10;
    static constexpr int32_t PEACH_CONTINUOUS_LOGIN_CNT = 3;

    // challengeCnt + 1 (held at the top of its range).
    static void CountRound(UnLockInfo& info);
    // Applies the score thresholds for `score`, then the round and login counts.
    static void Check(UnLockInfo& info, uint32_t score);

    // What unlocks a kind, as the player is told it on a tap of its locked
    // avatar: the first rule that sets it (by score, then by rounds played).
    // None for a kind that no rule unlocks.
    struct Condition {
        enum class By { None, Score, Rounds } by = By::None;
        uint32_t value = 0;  // the score of one round, or the rounds finished
    };
    static Condition HowToUnlock(Consts::FruitsType kind);

    // Counts a start-up at local time `now`: on the same calendar day as the
    // last login the count stays, on the next day it grows by one, after any
    // other gap (or a clock set back before the last login) it starts again
    // at 1. lastLoginDate becomes `now`.
    static void CountLogin(UnLockInfo& info, DateTime now);
};
