// Launches of the real binary on one data directory: what one run stores, the
// next one loads and builds on.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "core/consts.h"
#include "core/save_mng.h"
#include "support/automation_client.h"
#include "support/store_view.h"

using nlohmann::json;

namespace {

// One launch of the game on the shared data directory.
class Game : public AutomationClient {
public:
    // `day`: the run starts at noon on that day of December 2026.
    Game(const std::string& dir, int seed, int day) {
        started = Start(
            {"--seed", std::to_string(seed), "--now", "2026/12/" + std::to_string(day) + " 12:00:00"}, dir);
    }

    bool started = false;
};

TEST(RestartSurvival, EachRunLoadsWhatThePreviousOneStored) {
    TempDir data("orchard-restart-e2e");
    ASSERT_TRUE(data.ok());
    const std::string dir = data.path().string();

    // Five launches on five days in a row, one round each: the fifth round
    // unlocks Strawberry by the round count, and the login run reaches five,
    // which only happens if every run loaded what the one before stored.
    std::vector<long> scores;  // of the recorded rounds, in order
    uint32_t best = 0;
    for (int run = 1; run <= 5; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        Game game(dir, run, 10 + run);
        ASSERT_TRUE(game.started);
        game.Ask({{"cmd", "frames"}, {"n", 5}});
        // The stage shows the best score it loaded.
        EXPECT_EQ(game.Text("textBestScore"), std::to_string(best));
        long score = game.PlayOneRound();
        ASSERT_GE(score, 0) << "the round did not end";
        if (score > 0) scores.push_back(score);  // a round without points is counted, not recorded
        best = std::max(best, uint32_t(score));
        ASSERT_EQ(game.Quit(), 0);

        StoreView view(dir);
        EXPECT_EQ(SaveMng::Load(Consts::SAVE_BEST_SCORE, uint32_t(0)), best);
        auto map = SaveMng::LoadDict<ScoreRecordDic>(Consts::SAVE_MY_RECORD_LIST);
        auto entries = map.Entries();
        ASSERT_EQ(entries.size(), scores.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].first, int32_t(i));
            EXPECT_EQ(entries[i].second.second, uint32_t(scores[i]));
            EXPECT_EQ(entries[i].second.first.kind, DateTime::Kind::Local);
            EXPECT_EQ(entries[i].second.first.Day(), 11 + int(i));
        }
        auto unlock = SaveMng::LoadClass<UnLockInfo>(Consts::SAVE_UNLOCK_INFO);
        EXPECT_EQ(unlock.challengeCnt, run);
        EXPECT_EQ(unlock.continuousLoginCnt, run);
        EXPECT_EQ(*unlock.dinosaurUnlockDic.Find(Consts::FruitsType::Strawberry), run >= 5);
    }

    // A sixth start still shows the best score and does not lose anything by starting.
    {
        Game game(dir, 6, 16);
        ASSERT_TRUE(game.started);
        game.Ask({{"cmd", "frames"}, {"n", 5}});
        EXPECT_EQ(game.Text("textBestScore"), std::to_string(best));
        ASSERT_EQ(game.Quit(), 0);
        StoreView view(dir);
        EXPECT_EQ(SaveMng::LoadDict<ScoreRecordDic>(Consts::SAVE_MY_RECORD_LIST).size(), scores.size());
        EXPECT_TRUE(*SaveMng::LoadClass<UnLockInfo>(Consts::SAVE_UNLOCK_INFO)
                         .dinosaurUnlockDic.Find(Consts::FruitsType::Strawberry));
    }
    EXPECT_GE(scores.size(), 3u) << "too few rounds scored to show the records survive";
}

}  // namespace
