// Ads in the running game through the automation channel, with the simulated
// network's defaults (everything fills after 0.5 s): the interstitial at the
// second round's end, the app-open ad on the return from the background, and
// the home screen's rewarded ad.
// With ORCHARD_SCREENSHOT_DIR set the pictures are kept there (the README's
// banner, interstitial and rewarded ad come from this).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/automation_client.h"
#include "support/screenshot_dir.h"
#include "support/temp_dir.h"

namespace {

const std::string NOW = "2026/12/20 12:00:00";
constexpr int FPS = 30;
constexpr int COUNTDOWN_FRAMES = 3 * FPS + 6;  // the network's default countdown and a little

class AdsE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        game.adNetwork = "";  // the network's defaults: every ad fills
        ASSERT_TRUE(game.Start({"--seed", "5", "--now", NOW}));
        game.Frames(FPS);  // the home screen is up and the first ads have loaded
    }
    void TearDown() override { EXPECT_EQ(game.Quit(), 0); }

    void Shot(const char* name) {
        std::filesystem::path dir = ScreenshotDir(shots.path());
        auto a = game.Ask({{"cmd", "screenshot"}, {"file", (dir / name).string()}});
        EXPECT_TRUE(a["ok"]) << a;
    }
    // Waits out the countdown, then closes the ad with its button.
    void CloseAfterCountdown(const char* view) {
        EXPECT_FALSE(game.Active("adCloseButton")) << "offered only after the countdown";
        game.Frames(COUNTDOWN_FRAMES);
        game.Click("adCloseButton");
        game.Frames(3);
        EXPECT_FALSE(game.Active(view));
    }

    AutomationClient game;
    TempDir shots{"orchard-ads-shots"};
};

TEST_F(AdsE2eTest, TwoRoundsMoreThan120SecondsApartBringAnInterstitialThatItsButtonCloses) {
    game.StartRound();
    game.Frames(FPS);
    EXPECT_TRUE(game.Active("BannerAdView")) << "the stage asks for the banner";
    Shot("ads_banner.png");
    ASSERT_GE(game.PlayOneRound(), 0) << "the round ends";
    game.Frames(3);
    EXPECT_FALSE(game.Active("InterstitialAdView")) << "not after the first round";

    game.Frames(121 * FPS);
    game.Click("retryButton");
    game.Frames(12);
    ASSERT_TRUE(game.PlayUntilTheResultOpens()) << "the round ends";
    game.Frames(40);
    EXPECT_FALSE(game.Active("InterstitialAdView")) << "the result is on screen 1.5 s first";
    game.Frames(8);
    ASSERT_TRUE(game.Active("InterstitialAdView"));
    EXPECT_TRUE(game.SeenInLog("Interstitial ad opening."));
    Shot("ads_interstitial.png");
    CloseAfterCountdown("InterstitialAdView");
    EXPECT_TRUE(game.SeenInLog("Interstitial ad closed."));
    EXPECT_TRUE(game.Active("retryButton")) << "the end dialog is back in reach";
}

TEST_F(AdsE2eTest, BackgroundFor31SecondsAfterARoundStartedBringsAnAppOpenAd) {
    game.Ask({{"cmd", "background"}});
    game.Frames(FPS);
    game.Ask({{"cmd", "foreground"}});
    game.Frames(2);
    EXPECT_FALSE(game.Active("AppOpenAdView")) << "no round started yet";

    game.StartRound();
    auto a = game.Ask({{"cmd", "background"}});
    EXPECT_TRUE(a["ok"]) << a;
    EXPECT_TRUE(game.Active("PauseDialogMng")) << "the stage pauses itself on the way out";
    game.Frames(31 * FPS);
    EXPECT_FALSE(game.Active("AppOpenAdView"));
    a = game.Ask({{"cmd", "foreground"}});
    EXPECT_TRUE(a["ok"]) << a;
    game.Frames(2);
    ASSERT_TRUE(game.Active("AppOpenAdView"));
    EXPECT_TRUE(game.SeenInLog("AppOpen ad show."));
    CloseAfterCountdown("AppOpenAdView");
    EXPECT_TRUE(game.SeenInLog("AppOpen ad closed."));
    EXPECT_TRUE(game.Active("PauseDialogMng")) << "the round waits, paused";

    // Straight back out and in: within 30 s of the last one, no second ad.
    game.Ask({{"cmd", "background"}});
    game.Frames(FPS);
    game.Ask({{"cmd", "foreground"}});
    game.Frames(2);
    EXPECT_FALSE(game.Active("AppOpenAdView"));
    EXPECT_TRUE(game.SeenInLog("OnApplicationPause DestroyBannerAd 1"));
}

TEST_F(AdsE2eTest, TheHomeScreensRewardButtonPaysOnlyOnceTheRewardedAdHasPlayed) {
    // The home screen starts the network once it has been drawn; its first load takes a moment.
    for (int i = 0; i < 4 * FPS && !game.SeenInLog("Rewarded ad loaded."); ++i) game.Frames(1);
    ASSERT_TRUE(game.SeenInLog("Rewarded ad loaded."));
    game.Click("buttonReward");
    game.Frames(12);
    game.Click("okCustomButton");
    game.Frames(3);
    ASSERT_TRUE(game.Active("RewardedAdView"));
    Shot("ads_rewarded.png");
    game.Frames(4 * FPS);
    EXPECT_FALSE(game.SeenInLog("RewardCallBack start")) << "nothing before the countdown's end";
    game.Frames(FPS + 6);
    EXPECT_TRUE(game.SeenInLog("Rewarded ad granted a reward: 1"));
    EXPECT_TRUE(game.SeenInLog("RewardCallBack start"));
    game.Click("adCloseButton");
    game.Frames(3);
    EXPECT_FALSE(game.Active("RewardedAdView"));

    // The next round starts with five change-piece uses.
    game.StartRound();
    EXPECT_EQ(game.Text("textChangeFruitsNum"), "5");
}

}  // namespace
