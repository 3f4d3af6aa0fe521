// The global state's defaults and rules, and the start-up settings.

#include <gtest/gtest.h>

#include "core/common_data_mng.h"
#include "core/game_manager.h"
#include "platform/render/render.h"
#include "platform/scene/log.h"
#include "support/frame_driver.h"

namespace {

using F = Consts::FruitsType;

// Each test starts from a reset scene holding one CommonDataMng. No frame has run when a test
// begins, so first-frame work can still be observed by stepping.
class CommonDataMngTest : public ::testing::Test {
protected:
    void SetUp() override {
        FrameDriver::Reset();
        Screen::SetSize(1080, 2640);
        data = Scene::Get().CreateObject("CommonDataMng")->AddComponent<CommonDataMng>();
    }
    void TearDown() override {
        FrameDriver::Reset();
        // The GameManager test turns logging off in its first pass; this turns it on again for the
        // tests that follow.
        Debug::SetEnabled(true);
    }
    CommonDataMng* data = nullptr;
};

TEST_F(CommonDataMngTest, FreshInstallationDefaults) {
    // Holds before any frame has run, so the component registers itself as it is added.
    ASSERT_EQ(CommonDataMng::Instance.get(), data);
    EXPECT_EQ(data->User_Id(), 0u);
    EXPECT_EQ(data->User_Name(), "");
    EXPECT_EQ(data->bestScore, 0u);
    EXPECT_TRUE(data->myScoreRecordDic.empty());
    EXPECT_EQ(data->Language(), "");
    EXPECT_EQ(data->ClearNum(), 0);
    EXPECT_EQ(data->ClearStageNum(), 0);
    EXPECT_EQ(data->SettingInfo().fruitsRotation, Consts::FruitsRotationType::LongPress);
    EXPECT_EQ(data->fruitsNumInfo.restPlayNum, 0);
    for (DateTime t : {data->AdsInfo_().lastInterstitialTime, data->AdsInfo_().lastBannerTime,
                       data->AdsInfo_().lastAppOpendTime})
        EXPECT_EQ(t, DateTime::MinValue());
    EXPECT_TRUE(data->notAppOpendTarget.isNotPlayGame);
    EXPECT_TRUE(data->notAppOpendTarget.IsNotDispAppOpenAds());
    std::vector<F> unlocked;
    // Compared as a vector, so the order of the entries is checked as well as the set of unlocked
    // kinds.
    for (auto [kind, on] : data->unlockInfo.dinosaurUnlockDic.Entries())
        if (on) unlocked.push_back(kind);
    EXPECT_EQ(unlocked, (std::vector<F>{F::Apple, F::Cherry, F::Persimmon, F::Pineapple}));
    // The other seven kinds are present with a false entry, not missing from the dictionary.
    EXPECT_EQ(data->unlockInfo.dinosaurUnlockDic.size(), 11u);
}

TEST_F(CommonDataMngTest, UserIdIsTakenOnlyWhileNoneIsHeld) {
    // Zero leaves the id at 0, 42 is then taken, and neither 7 nor 0 can replace it.
    data->SetUserId(0);
    EXPECT_EQ(data->User_Id(), 0u);
    data->SetUserId(42);
    EXPECT_EQ(data->User_Id(), 42u);
    data->SetUserId(7);
    data->SetUserId(0);
    EXPECT_EQ(data->User_Id(), 42u);
}

TEST_F(CommonDataMngTest, SecondInstanceGoesAndCallersKeepTheFirst) {
    data->bestScore = 900;
    GameObject* other = Scene::Get().CreateObject("Other");
    other->AddComponent<CommonDataMng>();
    // The second object is only marked here; the step below removes it, and Instance must still
    // reach the first one's 900.
    EXPECT_TRUE(other->isPendingDestroy());
    FrameDriver::Step();
    EXPECT_EQ(CommonDataMng::Instance->bestScore, 900u);
}

TEST_F(CommonDataMngTest, ScreenCentreIsTakenOnTheFirstFrameThroughTheMainCamera) {
    GameObject* cam = Scene::Get().CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->transform.SetPosition({1.5f, -2, 0});
    // The middle of an orthographic view is the camera's own position, so the size does not enter
    // into the expected 1.5 and -2.
    cam->AddComponent<Camera>()->orthographicSize = 13.2f;
    FrameDriver::Step();
    EXPECT_NEAR(data->ScreenCenter().x, 1.5f, 1e-4f);
    EXPECT_NEAR(data->ScreenCenter().y, -2.0f, 1e-4f);
    // Later moves of the camera show in GetScreenCenter, not in the kept value.
    cam->transform.SetPosition({0, 4, 0});
    EXPECT_NEAR(data->GetScreenCenter().y, 4.0f, 1e-4f);
    EXPECT_NEAR(data->ScreenCenter().y, -2.0f, 1e-4f);
}

TEST_F(CommonDataMngTest, GameManagerSetsFrameRateOrientationAndTheLogSwitchOnItsFirstFrame) {
    // Both switch values are tried, so the check on Debug::Enabled cannot pass merely because of
    // the state logging was in.
    for (bool logOn : {false, true}) {
        // Frame rate and orientation are first set to something else on every pass; 30 and
        // Portrait can then only come from the manager's first frame.
        Application::SetTargetFrameRate(60);
        Screen::SetOrientation(Screen::Orientation::Landscape);
        auto* gm = Scene::Get().CreateObject("GameManager")->AddComponent<GameManager>();
        gm->debugLogEnabled = logOn;
        FrameDriver::Step();
        EXPECT_EQ(Application::targetFrameRate(), 30);
        EXPECT_EQ(Screen::orientation(), Screen::Orientation::Portrait);
        EXPECT_EQ(Debug::Enabled(), logOn);
        Destroy(&gm->gameObject());
        // Destroy waits for the end of the frame, so a step is needed before the next pass adds
        // its own manager.
        FrameDriver::Step();
    }
}

}  // namespace
