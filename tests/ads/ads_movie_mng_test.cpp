// The pacing of ads over the real wrapper and the simulated network: the
// interstitial's round count and interval, the pause after a banner click, the
// app-open ad on the return to the game and its exceptions, and the reward time.

#include "ads_fixture.h"

#include <functional>

#include "core/consts.h"
#include "core/save_mng.h"

namespace {

class AdsMovieMngTest : public AdsTest {
protected:
    void SetUp() override {
        AdsTest::SetUp();
        Started();
    }
    void SetTimes(double interstitialAgo, double bannerAgo, double appOpenAgo) {
        AdsInfo info;
        info.lastInterstitialTime = now.AddSeconds(-interstitialAgo);
        info.lastBannerTime = now.AddSeconds(-bannerAgo);
        info.lastAppOpendTime = now.AddSeconds(-appOpenAgo);
        data->SetAdsInfo_(info);
    }
    // The platform's way: out to the background and back, a frame each.
    void LeaveAndReturn() {
        Input::FeedApplicationPause(true);
        Frames(1);
        Input::FeedApplicationPause(false);
        Frames(2);
    }
    void BannerShowing() {
        ASSERT_TRUE(pacing->ShowAdaptiveBannerAd(AdPosition::Top));
        Seconds(LATENCY + 0.1);
        ASSERT_TRUE(Shows("BannerAdView"));
    }
};

TEST_F(AdsMovieMngTest, InterstitialAtMostEverySecondRoundAndEvery120Seconds) {
    int closes = 0;
    network->InterstitialAction = Recorder(closes);
    SetTimes(1e6, 1e6, 1e6);
    struct Step {
        double wait;  // wall-clock seconds before this round's end
        bool shows;
        uint16_t counterAfter;
    };
    // A round ends before each step (the stage's count); the first one shows
    // nothing, the second shows one, then the interval holds the next back.
    const Step steps[] = {{0, false, 1},  {0, true, 0},   {30, false, 1},
                          {70, false, 2}, {19, false, 3}, {2, true, 0}};
    int shown = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "counter " << data->ClearStageNum() << ", wait " << s.wait);
        PassWallClock(s.wait);
        data->SetClearStageNum(uint16_t(data->ClearStageNum() + 1));
        data->notAppOpendTarget.isExecutedInterstitial = false;
        EXPECT_EQ(pacing->ShowInterstitialAd(), s.shows);
        EXPECT_EQ(data->ClearStageNum(), s.counterAfter);
        EXPECT_EQ(data->notAppOpendTarget.isExecutedInterstitial, s.shows);
        Frames(2);
        EXPECT_EQ(Shows("InterstitialAdView"), s.shows);
        if (!s.shows) continue;
        ++shown;
        EXPECT_EQ(data->AdsInfo_().lastInterstitialTime, now);
        EXPECT_EQ(SaveMng::LoadClass<AdsInfo>(Consts::SAVE_ADS_INFO).lastInterstitialTime, now);
        Seconds(COUNTDOWN + 0.1);
        Close();
        EXPECT_EQ(closes, shown) << "InterstitialAction runs on the main loop when it closes";
        Seconds(LATENCY + 0.1);  // the next one loads
    }
}

TEST_F(AdsMovieMngTest, AClickedBannerGoesAndNoBannerComesFor60Seconds) {
    SetTimes(1e6, 1e6, 1e6);
    BannerShowing();
    EXPECT_TRUE(pacing->ShowAdaptiveBannerAd(AdPosition::Top)) << "a banner is showing";
    EXPECT_EQ(CountStartingWith("banner adUnitId: "), 1) << "and none more is asked for";

    UiFrames::Click(GameObject::Find("BannerAdView"));
    AdNetwork::WaitIdle();
    Frames(2);
    EXPECT_EQ(Count("AdaptiveBannerCallBack start"), 1);
    EXPECT_EQ(data->AdsInfo_().lastBannerTime, now);
    EXPECT_TRUE(network->BannerView()->IsDestroyed());
    EXPECT_FALSE(Shows("BannerAdView"));

    for (double wait : {1.0, 58.0}) {
        PassWallClock(wait);
        EXPECT_FALSE(pacing->ShowAdaptiveBannerAd(AdPosition::Top)) << wait;
    }
    PassWallClock(1.5);
    BannerShowing();
    EXPECT_EQ(CountStartingWith("banner adUnitId: "), 2);
}

TEST_F(AdsMovieMngTest, ReturnsToTheGameAndTheirExceptions) {
    int appOpens = 0;
    struct Case {
        const char* name;
        bool played, reward, interstitial, review;
        double lastAppOpenAgo;
        const char* line;  // the pacing's last line
        bool showsAd, bannerStays;
    };
    const Case cases[] = {
        {"before any round", false, false, false, false, 1e6, "AdsMovieMng OnApplicationPause 20", false,
         true},
        {"after a rewarded ad", true, true, false, false, 1e6, "AdsMovieMng OnApplicationPause 20", false,
         true},
        {"after an interstitial", true, false, true, false, 1e6, "AdsMovieMng OnApplicationPause 20", false,
         true},
        {"after the store review", true, false, false, true, 1e6, "AdsMovieMng OnApplicationPause 20", false,
         true},
        {"20 s after the last app-open ad", true, false, false, false, 20,
         "OnApplicationPause DestroyBannerAd 1", false, false},
        // The banner goes when this one closes.
        {"30 s after it", true, false, false, false, 30, "AdsMovieMng OnApplicationPause 30", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTimes(1e6, 1e6, c.lastAppOpenAgo);
        auto& flags = data->notAppOpendTarget;
        flags = {!c.played, c.reward, c.interstitial, c.review};
        BannerShowing();
        lines.clear();
        appOpens = 0;
        LeaveAndReturn();
        // Both ways, and out again under an app-open ad.
        EXPECT_EQ(Count("AdsMovieMng OnApplicationPause 10"), c.showsAd ? 3 : 2);
        EXPECT_EQ(Count(c.line), 1);
        EXPECT_EQ(flags.isNotPlayGame, !c.played);
        EXPECT_FALSE(flags.isExecutedReward || flags.isExecutedInterstitial || flags.isExecutedReview);
        EXPECT_EQ(Shows("AppOpenAdView"), c.showsAd);
        EXPECT_EQ(Shows("BannerAdView"), c.bannerStays);
        if (!c.showsAd) {
            EXPECT_EQ(data->AdsInfo_().lastAppOpendTime, now.AddSeconds(-c.lastAppOpenAgo));
            continue;
        }
        EXPECT_EQ(data->AdsInfo_().lastAppOpendTime, now);
        EXPECT_EQ(Count("AppOpen ad show."), 1);
        int before = Count("OnApplicationPause DestroyBannerAd 1");
        network->AppOpenedAction = [&, inner = network->AppOpenedAction] {
            ++appOpens;
            inner();
        };
        Seconds(COUNTDOWN + 0.1);
        Close();
        EXPECT_EQ(appOpens, 1);
        EXPECT_GT(Count("OnApplicationPause DestroyBannerAd 1"), before) << "the banner goes when it closes";
        Frames(1);
        EXPECT_FALSE(Shows("BannerAdView"));
    }
    // A reward's return shows nothing, the one after it can.
    SetTimes(1e6, 1e6, 1e6);
    data->notAppOpendTarget = {false, true, false, false};
    LeaveAndReturn();
    EXPECT_FALSE(Shows("AppOpenAdView"));
    Seconds(LATENCY + 0.1);
    LeaveAndReturn();
    EXPECT_TRUE(Shows("AppOpenAdView"));
}

TEST_F(AdsMovieMngTest, RewardTimeGatesTheButtonAndIsStoredAsText) {
    struct Case {
        double ago;
        bool enabled;
    };
    for (Case c : {Case{0, false}, Case{30, false}, Case{31, true}, Case{1e9, true}})
        EXPECT_EQ(pacing->CheckWatchAdsElapsedTime(now.AddSeconds(-c.ago)), c.enabled) << c.ago;
    EXPECT_TRUE(pacing->CheckWatchAdsElapsedTime(DateTime::MinValue()));

    pacing->SaveData(now);
    EXPECT_EQ(SaveMng::Load(Consts::SAVE_LAST_WATCH_ADS_TIME, ""), "2026/12/30 10:00:00");
    AdsMovieMng::LastWatchAdsTime = DateTime::MinValue();
    pacing->LoadData();
    EXPECT_EQ(AdsMovieMng::LastWatchAdsTime, now);
    SaveMng::Save(Consts::SAVE_LAST_WATCH_ADS_TIME, "yesterday");
    pacing->LoadData();
    EXPECT_EQ(AdsMovieMng::LastWatchAdsTime, DateTime::MinValue());
}

// A full-screen ad is a screen of its own, as on a phone: the game goes to the
// background while it shows and comes back when it closes. That return clears
// the exception the ad set, so the player's next real return brings an
// app-open ad; an app-open ad's own return brings no second one.
TEST_F(AdsMovieMngTest, FullScreenAdsTakeTheGameAwayAndBackSoTheirExceptionsClear) {
    struct Case {
        const char* name;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"interstitial",
         [&] {
             data->SetClearStageNum(2);
             ASSERT_TRUE(pacing->ShowInterstitialAd());
         }},
        {"rewarded",
         [&] {
             data->notAppOpendTarget.isExecutedReward = true;
             network->ShowRewardAd();
         }},
        {"app-open", [&] { LeaveAndReturn(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        SetTimes(1e6, 1e6, 1e6);
        data->notAppOpendTarget.isNotPlayGame = false;
        c.show();
        Frames(2);
        lines.clear();
        Seconds(REWARD_COUNTDOWN + 0.1);
        Close();
        Frames(2);
        EXPECT_EQ(Count("AdsMovieMng OnApplicationPause 10"), 1) << "back from the ad";
        const auto& flags = data->notAppOpendTarget;
        EXPECT_FALSE(flags.isExecutedReward || flags.isExecutedInterstitial || flags.isExecutedReview);
        EXPECT_FALSE(Shows("AppOpenAdView")) << "none comes straight after the ad";

        PassWallClock(40);
        Seconds(LATENCY + 0.1);  // the next app-open ad has loaded
        LeaveAndReturn();
        EXPECT_TRUE(Shows("AppOpenAdView"));
    }
}

}  // namespace
