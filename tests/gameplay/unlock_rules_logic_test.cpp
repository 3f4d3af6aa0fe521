/*
 * Checks the rules that unlock kinds and count login days, on plain UnLockInfo records without a
 * scene, store or clock. FinishRound takes a record through one round: the round is counted first,
 * then the check reads the new count together with the score and the login days. Login tests pass
 * the time in as an argument, and what a login streak earns shows only once a round is finished.
 * Expected sets are built from the kinds a fresh record has open, and the last test holds the told
 * unlock conditions against the same rules.
 */
#include "gameplay/unlock_rules_logic.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using F = Consts::FruitsType;

// Locked kinds are in the map with a false flag and are left out. A set also drops the map's
// order, which has a test of its own.
std::set<F> Unlocked(const UnLockInfo& info) {
    std::set<F> out;
    for (const auto& [kind, on] : info.dinosaurUnlockDic.Entries())
        if (on) out.insert(kind);
    return out;
}

// Written out here and not taken from UnLockInfo, so a change to the starting kinds shows up as a
// failure.
const std::set<F> DEFAULTS = {F::Apple, F::Cherry, F::Persimmon, F::Pineapple};

// The record's part of the stage's end of round.
void FinishRound(UnLockInfo& info, uint32_t score) {
    // Counting has to come first: with 4 rounds before, the check must see 5 to open Strawberry in
    // that very round.
    UnlockRules::CountRound(info);
    UnlockRules::Check(info, score);
}

std::set<F> DefaultsPlus(std::initializer_list<F> more) {
    std::set<F> s = DEFAULTS;
    s.insert(more.begin(), more.end());
    return s;
}

TEST(UnlockRules, OneRoundFromDefaults) {
    struct Case {
        uint32_t score;
        // Rounds counted before the tested one, so 4 here makes the tested round the fifth.
        int32_t challengeCntBefore;
        int32_t continuousLoginCnt;
        std::set<F> unlocked;
    };
    // Scores sit on both sides of a mark, such as 1999 and 2000 for Grapes. 4294967295 is the
    // largest uint32_t and would turn negative if handled as a signed 32-bit number. Peach can be
    // reached in three ways: 3500 points, the tenth round or three login days. The last row meets
    // three conditions at once, and a single check must grant them all.
    const Case cases[] = {
        {0, 0, 0, DEFAULTS},
        {999, 0, 0, DEFAULTS},
        {1999, 0, 0, DEFAULTS},
        {2000, 0, 0, DefaultsPlus({F::Grapes})},
        {2499, 0, 0, DefaultsPlus({F::Grapes})},
        {2500, 0, 0, DefaultsPlus({F::Grapes, F::Melon})},
        {3000, 0, 0, DefaultsPlus({F::Grapes, F::Melon, F::Orange})},
        {3500, 0, 0, DefaultsPlus({F::Grapes, F::Melon, F::Orange, F::Peach})},
        {4000, 0, 0, DefaultsPlus({F::Grapes, F::Melon, F::Orange, F::Peach, F::Pear})},
        {4499, 0, 0, DefaultsPlus({F::Grapes, F::Melon, F::Orange, F::Peach, F::Pear})},
        {4500, 0, 0, DefaultsPlus({F::Grapes, F::Melon, F::Orange, F::Peach, F::Pear, F::Watermelon})},
        {4294967295u, 0, 0, DefaultsPlus({F::Grapes, F::Melon, F::Orange, F::Peach, F::Pear, F::Watermelon})},
        // The round counted by this call is the fifth / tenth.
        {0, 3, 0, DEFAULTS},
        {0, 4, 0, DefaultsPlus({F::Strawberry})},
        {0, 8, 0, DefaultsPlus({F::Strawberry})},
        {0, 9, 0, DefaultsPlus({F::Strawberry, F::Peach})},
        {0, 0, 2, DEFAULTS},
        {0, 0, 3, DefaultsPlus({F::Peach})},
        {2000, 4, 3, DefaultsPlus({F::Grapes, F::Strawberry, F::Peach})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("score " + std::to_string(c.score) + ", rounds before " +
                     std::to_string(c.challengeCntBefore) + ", login days " +
                     std::to_string(c.continuousLoginCnt));
        // A new record per row, as unlocks are kept and would leak into the next case.
        UnLockInfo info;
        info.challengeCnt = c.challengeCntBefore;
        info.continuousLoginCnt = c.continuousLoginCnt;
        FinishRound(info, c.score);
        EXPECT_EQ(info.challengeCnt, c.challengeCntBefore + 1);
        EXPECT_EQ(Unlocked(info), c.unlocked);
    }
}

TEST(UnlockRules, NothingLocksAgainAndOrderIsKept) {
    UnLockInfo info;
    // Unlocking has to change the flag in place. Removing the entry and adding it again would move
    // the kind to another position.
    const auto orderBefore = info.dinosaurUnlockDic.Entries();
    FinishRound(info, 2000);
    // 1200 is under the mark for Grapes, so a check that set flags from the current score alone
    // would lock it again.
    FinishRound(info, 1200);
    EXPECT_EQ(Unlocked(info), DefaultsPlus({F::Grapes}));
    EXPECT_EQ(info.challengeCnt, 2);
    auto orderAfter = info.dinosaurUnlockDic.Entries();
    // Stops here on a size mismatch, which keeps the index below inside both lists.
    ASSERT_EQ(orderAfter.size(), orderBefore.size());
    for (size_t i = 0; i < orderAfter.size(); ++i) EXPECT_EQ(orderAfter[i].first, orderBefore[i].first);
}

TEST(UnlockRules, RoundCountDoesNotWrap) {
    UnLockInfo info;
    // The largest int32_t. One more would overflow, which is undefined for signed numbers, so the
    // count has to stay where it is.
    info.challengeCnt = 2147483647;
    FinishRound(info, 0);
    EXPECT_EQ(info.challengeCnt, 2147483647);
}

TEST(UnlockRules, MissingKindInAStoredMapIsAdded) {
    UnLockInfo info;
    // The entry is gone, not just false, so Find gives nullptr until the rule adds it. That is why
    // the pointer is checked before it is read.
    info.dinosaurUnlockDic.Remove(F::Grapes);
    FinishRound(info, 2000);
    ASSERT_NE(info.dinosaurUnlockDic.Find(F::Grapes), nullptr);
    EXPECT_TRUE(*info.dinosaurUnlockDic.Find(F::Grapes));
}

TEST(LoginCount, ByCalendarDay) {
    // Late in the evening on purpose: five past midnight is only about two hours later and still
    // counts as the next day.
    const DateTime last = DateTime::FromCivil(2024, 3, 15, 22, 0, 0);
    struct Case {
        const char* name;
        DateTime lastLogin;
        int32_t countBefore;
        DateTime now;
        int32_t countAfter;
    };
    // Only the very next calendar day adds one; a gap or a clock set back starts again at 1. 2024
    // is a leap year, so 29 February and 1 March are neighbours. The row a year later falls on the
    // 16th, one day of the month on, which would fool a comparison that ignores the year.
    const Case cases[] = {
        {"first start ever", DateTime::MinValue(), 0, last, 1},
        {"same day, later", last, 2, DateTime::FromCivil(2024, 3, 15, 23, 59, 59), 2},
        {"same day, earlier hour", last, 2, DateTime::FromCivil(2024, 3, 15, 0, 0, 0), 2},
        {"next day, minutes later", last, 2, DateTime::FromCivil(2024, 3, 16, 0, 5, 0), 3},
        {"next day, across a month", DateTime::FromCivil(2024, 2, 29, 8, 0, 0), 4,
         DateTime::FromCivil(2024, 3, 1, 23, 0, 0), 5},
        {"two days later", last, 6, DateTime::FromCivil(2024, 3, 17, 9, 0, 0), 1},
        {"a year later", last, 6, DateTime::FromCivil(2025, 3, 16, 9, 0, 0), 1},
        {"clock set back a day", last, 6, DateTime::FromCivil(2024, 3, 14, 9, 0, 0), 1},
        {"same day with no count yet", last, 0, last, 1},
        {"at the top of the range", last, 2147483647, DateTime::FromCivil(2024, 3, 16), 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnLockInfo info;
        info.lastLoginDate = c.lastLogin;
        info.continuousLoginCnt = c.countBefore;
        UnlockRules::CountLogin(info, c.now);
        EXPECT_EQ(info.continuousLoginCnt, c.countAfter);
        // The last login moves to `now` in every case, even when that is earlier than the stored
        // time.
        EXPECT_EQ(info.lastLoginDate, c.now);
    }
}

TEST(LoginCount, ThreeDaysInARowUnlocksPeachAtTheNextRound) {
    UnLockInfo info;
    for (int day = 1; day <= 3; ++day) UnlockRules::CountLogin(info, DateTime::FromCivil(2024, 5, day, 12));
    EXPECT_EQ(info.continuousLoginCnt, 3);
    // Counting a login only counts. The kind opens when the next round runs the check.
    EXPECT_FALSE(*info.dinosaurUnlockDic.Find(F::Peach));
    FinishRound(info, 0);
    EXPECT_TRUE(*info.dinosaurUnlockDic.Find(F::Peach));
}

// What a locked avatar's tap tells is what the rules do: meeting the told
// condition from a fresh record unlocks that kind, and one point or one round
// short does not.
TEST(UnlockRulesTest, HowToUnlockNamesAConditionThatUnlocksTheKind) {
    for (int k = 0; k < Consts::FRUITS_TYPE_COUNT; ++k) {
        auto kind = F(k);
        SCOPED_TRACE(std::string(ToString(kind)));
        UnlockRules::Condition how = UnlockRules::HowToUnlock(kind);
        // A starting kind may have no condition. If it names one, it is tested like the others.
        if (DEFAULTS.count(kind) && how.by == UnlockRules::Condition::By::None) continue;
        ASSERT_NE(how.by, UnlockRules::Condition::By::None) << "a kind no rule unlocks";
        auto unlocksAt = [&](uint32_t value) {
            UnLockInfo info;
            // Locks the kind even if it starts open; otherwise the case one short of the condition
            // could not stay locked.
            info.dinosaurUnlockDic.Set(kind, false);
            if (how.by == UnlockRules::Condition::By::Score) {
                FinishRound(info, value);
            } else {
                // Rounds score 0, so the score can't be what unlocks the kind. For a value of 5,
                // five rounds must open it and four must not.
                for (uint32_t round = 0; round < value; ++round) FinishRound(info, 0);
            }
            return Unlocked(info).count(kind) == 1;
        };
        EXPECT_TRUE(unlocksAt(how.value));
        EXPECT_FALSE(unlocksAt(how.value - 1));
    }
}

}  // namespace
