#include <gtest/gtest.h>

#include <vector>

#include "audio/bgm_manager.h"
#include "audio/se_manager.h"
#include "support/ui_frames.h"

namespace {

AudioClipPtr Clip(const std::string& name, double seconds) {
    std::vector<int16_t> pcm(size_t(22050 * seconds), 0);
    return AudioClip::FromPcm(pcm, 22050, 1, name);
}

int PlayingWith(const SEManager& se, const std::string& clipName) {
    int n = 0;
    for (int i = 0; i < SEManager::SOURCE_COUNT; ++i) {
        const AudioSource* s = se.Source(i);
        if (s && s->IsPlaying() && s->Clip() && s->Clip()->Name() == clipName) ++n;
    }
    return n;
}

class SoundTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        GameObject* o = Scene::Get().CreateObject("Sound");
        se = o->AddComponent<SEManager>();
        bgm = o->AddComponent<BGMManager>();
    }
    void InitEffects(int count) {
        se->soundDatas.push_back({"Evlolution", Clip("Evlolution", 2.0), 0});
        for (int i = 0; i < count; ++i) {
            std::string name = "fx" + std::to_string(i);
            se->soundDatas.push_back({name, Clip(name, 2.0), 0});
        }
        se->Init();
    }
    SEManager* se = nullptr;
    BGMManager* bgm = nullptr;
};

TEST_F(SoundTest, ReplayGuardCountsRealTimeSinceTheLastStartThatPassed) {
    InitEffects(0);
    // The guard starts at time 0, so nothing plays in the first 0.2 s.
    se->Play("Evlolution");
    UiFrames::Step(3);  // 0.1 s
    se->Play("Evlolution");
    EXPECT_EQ(PlayingWith(*se, "Evlolution"), 0);

    UiFrames::Step(12);  // 0.5 s
    se->Play("Evlolution");
    UiFrames::Step(3);  // +0.1 s: held back, and does not move the guard
    se->Play("Evlolution");
    EXPECT_EQ(PlayingWith(*se, "Evlolution"), 1);
    UiFrames::Step(4);  // 0.23 s after the first start: plays again
    se->Play("Evlolution");
    EXPECT_EQ(PlayingWith(*se, "Evlolution"), 2);
    UiFrames::Step(8);  // 0.27 s later
    se->Play("Evlolution");
    EXPECT_EQ(PlayingWith(*se, "Evlolution"), 3);
}

TEST_F(SoundTest, TwentyEffectsAtOnceAndTheTwentyFirstIsDropped) {
    InitEffects(21);
    UiFrames::Step(15);
    for (int i = 0; i < 20; ++i) se->Play("fx" + std::to_string(i));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(PlayingWith(*se, "fx" + std::to_string(i)), 1) << i;

    se->Play("fx20");
    EXPECT_EQ(PlayingWith(*se, "fx20"), 0);
    for (int i = 0; i < SEManager::SOURCE_COUNT; ++i)
        EXPECT_NE(se->Source(i)->Clip()->Name(), "fx20") << "slot " << i << " was taken over";
    // The dropped attempt still counts for its guard.
    EXPECT_FLOAT_EQ(se->SoundDictionary().at("fx20").playedTime, float(Time::realtimeSinceStartup()));

    // Once an effect ends its source is free again.
    UiFrames::StepSeconds(2.1);
    se->Play("fx20");
    EXPECT_EQ(PlayingWith(*se, "fx20"), 1);
}

TEST_F(SoundTest, StopSilencesEffectsButNotMusic) {
    InitEffects(3);
    bgm->soundDatas.push_back({"Menu", Clip("Menu", 30)});
    bgm->Init();
    bgm->Play("Menu");
    UiFrames::Step(10);
    se->Play("fx0");
    se->Play("fx1");
    se->Stop();
    EXPECT_EQ(PlayingWith(*se, "fx0") + PlayingWith(*se, "fx1"), 0);
    EXPECT_TRUE(bgm->Source()->IsPlaying());
}

TEST_F(SoundTest, UnknownNamesWarnAndChangeNothing) {
    InitEffects(0);
    bgm->soundDatas.push_back({"Menu", Clip("Menu", 30)});
    bgm->Init();
    bgm->Play("Menu");
    Debug::TakeLines();
    bgm->Play("Nope");
    se->Play("Missing");
    auto lines = Debug::TakeLines();
    EXPECT_TRUE(UiFrames::LogContains(lines, "その別名は登録されていません:Nope"));
    EXPECT_TRUE(UiFrames::LogContains(lines, "その別名は登録されていません:Missing"));
    EXPECT_TRUE(bgm->Source()->IsPlaying());
    EXPECT_EQ(bgm->Source()->Clip()->Name(), "Menu");
}

// Playing the track that is already on starts it again from the beginning,
// without a stop in between: a manager that skips the same track fails here.
TEST_F(SoundTest, MusicPlayLoopsTheTrackAndRestartsTheSameTrack) {
    bgm->soundDatas.push_back({"Menu", Clip("Menu", 2)});
    bgm->soundDatas.push_back({"Stage", Clip("Stage", 2)});
    bgm->Init();
    UiFrames::Step();  // the audio clock starts again with this test's frames
    bgm->Play("Menu");
    UiFrames::StepSeconds(2.5);  // past the clip's length: only a loop still plays
    EXPECT_TRUE(bgm->Source()->IsPlaying());
    EXPECT_TRUE(bgm->Source()->Loop());
    EXPECT_GT(bgm->Source()->time(), 0.3);

    bgm->Play("Menu");
    EXPECT_TRUE(bgm->Source()->IsPlaying());
    EXPECT_EQ(bgm->Source()->Clip()->Name(), "Menu");
    EXPECT_LT(bgm->Source()->time(), 0.05) << "the playing track starts again";

    bgm->Play("Stage");
    EXPECT_EQ(bgm->Source()->Clip()->Name(), "Stage");
    EXPECT_LT(bgm->Source()->time(), 0.05);
}

TEST_F(SoundTest, MuteAndVolumeAreIndependent) {
    InitEffects(0);
    bgm->Init();
    se->SetMute(true);
    se->SetVolumn(0.3f);
    EXPECT_TRUE(se->IsMute());
    EXPECT_TRUE(se->Source(19)->Mute());
    EXPECT_FLOAT_EQ(se->Source(0)->Volume(), 0.3f);
    bgm->SetVolumn(0.7f);
    bgm->SetMute(true);
    EXPECT_FLOAT_EQ(bgm->Source()->Volume(), 0.7f);
    EXPECT_TRUE(bgm->IsMute());
}

}  // namespace
