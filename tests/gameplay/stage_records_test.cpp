// The stage's end-of-round bookkeeping (unlock update, then the own records),
// and what of it survives a restart on the same data directory.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "audio/bgm_manager.h"
#include "audio/se_manager.h"
#include "core/common_data_mng.h"
#include "core/consts.h"
#include "core/save_mng.h"
#include "gameplay/stage_display_mng.h"
#include "menu/data_loader.h"
#include "platform/scene/scene.h"
#include "platform/storage/prefs_store.h"

namespace {

using F = Consts::FruitsType;

// At eight in the evening, the few minutes added between rounds stay on the same calendar day,
// while AddDays(1) lands on the next one.
const DateTime DAY1 = DateTime::FromCivil(2024, 6, 10, 20, 0, 0);

std::set<F> Unlocked(const UnLockInfo& info) {
    // The map keeps locked kinds with a false flag, so its keys alone don't tell what is open.
    std::set<F> out;
    for (const auto& [kind, on] : info.dinosaurUnlockDic.Entries())
        if (on) out.insert(kind);
    return out;
}

// A bare stage whose round scored `score`, through the stage's own scoring.
StageDisplayMng* StageWithScore(uint32_t score) {
    // The object stays in the scene after this returns. The caller has to destroy it, as PlayRound
    // does.
    auto* stage = Scene::Get().CreateObject("Stage")->AddComponent<StageDisplayMng>();
    // The list is worked through greedily from the front, taking a kind as often as it still fits
    // under `score`. The sum can fall short but never passes it, so PlayRound checks that it came
    // out exact.
    const F kinds[] = {F::Watermelon, F::Melon,     F::Pineapple, F::Peach,  F::Pear,
                       F::Apple,      F::Persimmon, F::Orange,    F::Grapes, F::Strawberry};
    for (F kind : kinds) {
        // A kind worth nothing must be skipped: adding it would leave the score where it is and
        // the loop would not end.
        auto points = uint32_t(StageDisplayMng::GetScore(kind));
        while (points > 0 && stage->Score() + points <= score) stage->UpdateScore(kind);
    }
    return stage;
}

// One finished round in the order the stage's game over runs it.
void PlayRound(uint32_t score) {
    StageDisplayMng* stage = StageWithScore(score);
    // A failed ASSERT returns from this helper only. The calling test goes on and fails at its own
    // checks.
    ASSERT_EQ(stage->Score(), score);
    stage->UpdateUnlockInfo();
    stage->SaveData();
    // Each round gets a stage of its own, so scoring starts from zero, while CommonDataMng lives
    // on and carries counts and records from round to round.
    Scene::Get().DestroyImmediate(&stage->gameObject());
}

// The managers the loader and the stage need, over the current store.
void BuildManagers() {
    // Once the component is added, CommonDataMng::Instance can be used, and the callers read it
    // right after this returns. The two players need their Init as well.
    Scene::Get().CreateObject("CommonDataMng")->AddComponent<CommonDataMng>();
    auto* se = Scene::Get().CreateObject("SEManager")->AddComponent<SEManager>();
    auto* bgm = Scene::Get().CreateObject("BGMManager")->AddComponent<BGMManager>();
    se->Init();
    bgm->Init();
}

class StageRecordsTest : public ::testing::Test {
protected:
    // Scene, current store and clock are global, so the fixture starts by removing whatever an
    // earlier test left. The fixed clock lets record times be compared exactly.
    void SetUp() override {
        Scene::Get().Clear();
        store.OpenInMemory();
        PrefsStore::SetCurrent(&store);
        Clock::SetFixedNow(DAY1);
        BuildManagers();
        data = CommonDataMng::Instance.get();
    }
    // The scene goes first, while the store is still current. The pointer must then be reset,
    // since `store` dies with the fixture.
    void TearDown() override {
        Scene::Get().Clear();
        PrefsStore::SetCurrent(nullptr);
        Clock::ClearFixedNow();
    }

    PrefsStore store;
    // Owned by the scene, so it dangles once its object is destroyed.
    CommonDataMng* data = nullptr;
};

TEST_F(StageRecordsTest, RoundsUpdateCountsUnlocksBestAndRecords) {
    PlayRound(2000);
    EXPECT_EQ(data->unlockInfo.challengeCnt, 1);
    // 2000 points add Grapes to the four kinds that are open from the start.
    EXPECT_EQ(Unlocked(data->unlockInfo),
              (std::set<F>{F::Apple, F::Cherry, F::Grapes, F::Persimmon, F::Pineapple}));
    EXPECT_EQ(data->bestScore, 2000u);
    ASSERT_EQ(data->myScoreRecordDic.size(), 1u);
    EXPECT_EQ(*data->myScoreRecordDic.Find(0), (ScoreRecord{DAY1, 2000}));

    // Kept as raw text, so the check after the zero round catches any change to the stored map,
    // not just a new entry.
    const std::string storedMap = store.GetString(Consts::SAVE_MY_RECORD_LIST);
    Clock::SetFixedNow(DAY1.AddSeconds(60));
    PlayRound(0);  // counted, but no record
    EXPECT_EQ(data->unlockInfo.challengeCnt, 2);
    EXPECT_EQ(data->myScoreRecordDic.size(), 1u);
    EXPECT_EQ(store.GetString(Consts::SAVE_MY_RECORD_LIST), storedMap);

    // 1200 alone would not open Grapes and is under the best, so neither the unlock nor the 2000
    // may be taken back. It is the third round counted, as the zero round counts too.
    PlayRound(1200);
    EXPECT_EQ(data->bestScore, 2000u);
    EXPECT_TRUE(*data->unlockInfo.dinosaurUnlockDic.Find(F::Grapes));

    // What the store holds is what memory holds.
    auto unlock = SaveMng::LoadClass<UnLockInfo>(Consts::SAVE_UNLOCK_INFO);
    EXPECT_EQ(unlock.challengeCnt, 3);
    EXPECT_EQ(unlock.dinosaurUnlockDic, data->unlockInfo.dinosaurUnlockDic);
    EXPECT_EQ(SaveMng::Load(Consts::SAVE_BEST_SCORE, uint32_t(0)), 2000u);
    EXPECT_EQ(SaveMng::LoadDict<ScoreRecordDic>(Consts::SAVE_MY_RECORD_LIST), data->myScoreRecordDic);
}

// Another copy of the game counted rounds, unlocked an avatar and recorded a
// best after this one loaded: our round adds to all of it.
TEST_F(StageRecordsTest, RoundBuildsOnWhatAnotherCopyStored) {
    UnLockInfo other;
    other.challengeCnt = 7;
    other.dinosaurUnlockDic.Set(F::Grapes, true);
    // Written straight to the store, behind the loaded record, which still says 0 rounds. Only a
    // stage that reads the store again before counting can get 7 + 1 = 8.
    store.SetString(Consts::SAVE_UNLOCK_INFO, SaveMng::Serialize(other));
    ScoreRecordDic otherRecords;
    // Key 0 is also the key a first record would get from an empty map in memory. Both records
    // must survive, which the size of 2 shows.
    otherRecords.Set(0, {DAY1.AddSeconds(-60), 1760});
    store.SetString(Consts::SAVE_MY_RECORD_LIST, SaveMng::Serialize(otherRecords));
    store.SetString(Consts::SAVE_BEST_SCORE, "1760");

    PlayRound(15);
    // The same checks run on the record in memory and on the one read back from the store.
    for (const UnLockInfo& info :
         {data->unlockInfo, SaveMng::LoadClass<UnLockInfo>(Consts::SAVE_UNLOCK_INFO)}) {
        EXPECT_EQ(info.challengeCnt, 8);
        EXPECT_TRUE(*info.dinosaurUnlockDic.Find(F::Grapes));
    }
    EXPECT_EQ(data->bestScore, 1760u);
    EXPECT_EQ(store.GetString(Consts::SAVE_BEST_SCORE), "1760");
    EXPECT_EQ(data->GetScoresAll().size(), 2u);
    EXPECT_EQ(SaveMng::LoadDict<ScoreRecordDic>(Consts::SAVE_MY_RECORD_LIST), data->myScoreRecordDic);
}

TEST_F(StageRecordsTest, CheckUsesTheRoundsScoreNotTheBest) {
    // 5000 would be enough for Grapes, but the round's 1600 is not. The check has to go by the
    // round.
    data->bestScore = 5000;
    PlayRound(1600);
    EXPECT_FALSE(*data->unlockInfo.dinosaurUnlockDic.Find(F::Grapes));
    EXPECT_EQ(data->bestScore, 5000u);
}

TEST_F(StageRecordsTest, WithoutGlobalStateTheRoundEndsQuietly) {
    // `data` dangles from here on, so the test looks only at the store. It stays empty although
    // PlayRound still calls both end of round steps.
    Scene::Get().DestroyImmediate(&data->gameObject());
    PlayRound(100);
    EXPECT_TRUE(store.Keys().empty());
}

// Two runs of the game on one data directory, each with its own store
// connection, scene and clock, as two launches of the binary would have.
TEST(RestartSurvival, RecordsUnlocksAndCountsComeBack) {
    // mkdtemp writes the final name into this array, so it has to be writable, and the path is
    // copied only afterwards.
    char tmpl[] = "/tmp/orchard-restart-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;

    struct Run {
        // The store and clock are in place before the managers are built and the login is counted.
        // EXPECT is used because ASSERT contains a return, which a constructor does not allow.
        explicit Run(const std::string& dir, DateTime now) {
            Scene::Get().Clear();
            EXPECT_TRUE(store.Open(dir));
            PrefsStore::SetCurrent(&store);
            Clock::SetFixedNow(now);
            BuildManagers();
            DataLoader loader;
            loader.Load();
            loader.CountLogin();
        }
        // The `store` member outlives this body, so the scene is cleared while the store still
        // works, and the global pointer is reset before the store goes away.
        ~Run() {
            Scene::Get().Clear();
            PrefsStore::SetCurrent(nullptr);
            Clock::ClearFixedNow();
        }
        PrefsStore store;
    };

    {
        // The block ends this run before the next one opens the same directory.
        Run first(dir, DAY1);
        // The zero takes a round and its minute but leaves no record. The others get keys 0, 1 and
        // 2, at 0, 60 and 180 seconds.
        const uint32_t scores[] = {1200, 3600, 0, 2500};
        for (int i = 0; i < 4; ++i) {
            Clock::SetFixedNow(DAY1.AddSeconds(60 * i));
            PlayRound(scores[i]);
        }
        ASSERT_EQ(CommonDataMng::Instance->bestScore, 3600u);
    }
    {
        Run second(dir, DAY1.AddDays(1));
        CommonDataMng& d = *CommonDataMng::Instance;
        EXPECT_EQ(d.bestScore, 3600u);
        auto all = d.GetScoresAll();
        ASSERT_EQ(all.size(), 3u);
        // The list runs from the highest score down, and each entry keeps the key it was recorded
        // under.
        EXPECT_EQ(all[0], (ScoreRecordDic::Entry{1, {DAY1.AddSeconds(60), 3600}}));
        EXPECT_EQ(all[1], (ScoreRecordDic::Entry{2, {DAY1.AddSeconds(180), 2500}}));
        EXPECT_EQ(all[2], (ScoreRecordDic::Entry{0, {DAY1, 1200}}));
        EXPECT_TRUE(d.GetScoresLastToday().empty());  // all were yesterday
        EXPECT_EQ(d.GetScoresLastMonth().size(), 3u);
        EXPECT_EQ(d.unlockInfo.challengeCnt, 4);
        EXPECT_EQ(d.unlockInfo.continuousLoginCnt, 2);
        // 3600 passes the marks for Grapes, Melon, Orange and Peach, but not the 4000 for Pear.
        EXPECT_EQ(Unlocked(d.unlockInfo), (std::set<F>{F::Apple, F::Cherry, F::Grapes, F::Melon, F::Orange,
                                                       F::Peach, F::Persimmon, F::Pineapple}));

        PlayRound(4000);  // the fifth round also unlocks Strawberry
        // Keys go on after the stored 0 to 2, so the new record doesn't replace an old one.
        EXPECT_TRUE(d.myScoreRecordDic.Contains(3));
        EXPECT_TRUE(*d.unlockInfo.dinosaurUnlockDic.Find(F::Pear));
        EXPECT_TRUE(*d.unlockInfo.dinosaurUnlockDic.Find(F::Strawberry));
    }
    {
        Run third(dir, DAY1.AddDays(3));  // a gap: the login count starts again
        CommonDataMng& d = *CommonDataMng::Instance;
        EXPECT_EQ(d.bestScore, 4000u);
        EXPECT_EQ(d.myScoreRecordDic.size(), 4u);
        EXPECT_EQ(d.unlockInfo.challengeCnt, 5);
        EXPECT_EQ(d.unlockInfo.continuousLoginCnt, 1);
        EXPECT_TRUE(*d.unlockInfo.dinosaurUnlockDic.Find(F::Strawberry));
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
