// The ad wrapper over the simulated network: its loads and their failures,
// the four callbacks brought onto the main loop, and what happens after a
// show fails. The network's events arrive on its own thread throughout.

#include "ads_fixture.h"

#include <sys/stat.h>

#include <fstream>

#include "support/temp_dir.h"

namespace {

using ChildDirected = AdNetwork::RequestConfiguration::ChildDirected;

class AdNetworkMngTest : public AdsTest {};

TEST_F(AdNetworkMngTest, InitConfiguresTheNetworkAndLoadsOneAdOfEachKindWithTheTestIds) {
    network->Init();
    EXPECT_EQ(AdNetwork::GetRequestConfiguration().tagForChildDirectedTreatment, ChildDirected::False);
    Frames(1);
    EXPECT_FALSE(network->HasInterstitialAd()) << "loads take the network's latency";
    // The half second of latency is 15 frames at 30 a second; each frame also waits for the due
    // network events, so all three loads are in the log by now.
    Seconds(LATENCY);
    EXPECT_EQ(Count("Interstitial ad loaded."), 1);
    EXPECT_EQ(Count("Rewarded ad loaded."), 1);
    EXPECT_EQ(Count("AppOpen ad loaded."), 1);
    EXPECT_TRUE(network->HasInterstitialAd() && network->HasRewardedAd() && network->HasAppOpenAd());

    network->LoadAdaptiveBannerAd(AdPosition::Top, std::nullopt);
    // Count matches whole lines and the log is kept for the whole case, so Init and the banner's
    // load write this line once between them.
    EXPECT_EQ(Count("test"), 1);
    EXPECT_EQ(Count("banner adUnitId: house-test/adaptive-banner"), 1);
}

TEST_F(AdNetworkMngTest, EachKindsLoadFailureIsLoggedAndTheGameGoesOn) {
    struct Case {
        const char* settings;
        std::vector<std::string> lines;  // exact lines, or prefixes ending in ": "
    };
    // fail_load=all and fill=0 stop all four kinds, while no_ad leaves the banner out, so it still
    // loads there.
    const Case cases[] = {
        {"fail_load=all",
         {"Interstitial ad failed to load with error: ", "Rewarded ad failed to load with error: ",
          "AppOpen ad failed to load with error: ", "Banner ad failed to load with error: "}},
        {"no_ad=interstitial+rewarded+app_open",
         {"Interstitial ad failed to load.", "Rewarded ad failed to load.", "AppOpen ad failed to load."}},
        {"fill=0",
         {"Interstitial ad failed to load with error: No fill.",
          "Banner ad failed to load with error: No fill."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        // Each case needs a new scene, a new wrapper and an empty log. Configure has to follow
        // SetUp, which applies the fixture's own settings and would overwrite the case's.
        TearDown();
        SetUp();
        Configure(c.settings);
        int clicks = 0;
        network->AdaptiveBannerAction = Recorder(clicks);
        network->Init();
        network->LoadAdaptiveBannerAd(AdPosition::Top, std::nullopt);
        Seconds(LATENCY + 0.1);
        // A line ending in a space is matched as a prefix, because the error text that follows it
        // is the network's; the others must match the whole line.
        for (const std::string& l : c.lines)
            EXPECT_EQ(l.back() == ' ' ? CountStartingWith(l) : Count(l), 1) << l;
        EXPECT_FALSE(network->HasInterstitialAd() || network->HasRewardedAd() || network->HasAppOpenAd());
        bool bannerFailed = std::string(c.settings) != "no_ad=interstitial+rewarded+app_open";
        EXPECT_EQ(network->IsFalidLoadBanner(), bannerFailed);
        if (bannerFailed) {
            EXPECT_TRUE(network->BannerView()->IsDestroyed());
        }
        Frames(2);
        EXPECT_EQ(Shows("BannerAdView"), !bannerFailed);

        // Nothing to show: each show says so, and nothing is drawn.
        network->ShowInterstitialAd();
        network->ShowRewardAd();
        network->ShowAppOpenAd();
        Frames(2);
        EXPECT_EQ(Count("Interstitial ad is not ready yet."), 1);
        EXPECT_EQ(Count("Rewarded ad is not ready yet."), 1);
        EXPECT_EQ(Count("AppOpen ad is not ready yet."), 1);
        EXPECT_FALSE(Shows("InterstitialAdView") || Shows("RewardedAdView") || Shows("AppOpenAdView"));
        EXPECT_EQ(clicks, 0);
    }
}

TEST_F(AdNetworkMngTest, ReleaseWithoutReleaseIdsLoadsNoRewardedAdAndFailsTheOthers) {
    network->isRelease = true;
    network->Init();
    network->LoadAdaptiveBannerAd(AdPosition::Top, std::nullopt);
    Seconds(LATENCY + 0.1);
    EXPECT_EQ(Count("release"), 1);
    EXPECT_EQ(Count("banner adUnitId: "), 1);
    EXPECT_EQ(CountStartingWith("Interstitial ad failed to load with error: Invalid request"), 1);
    EXPECT_EQ(CountStartingWith("AppOpen ad failed to load with error: Invalid request"), 1);
    // The prefix would match a loaded line as well as a failed one, so zero rules out both.
    EXPECT_EQ(CountStartingWith("Rewarded ad"), 0) << "an empty rewarded id is not even asked for";
}

TEST_F(AdNetworkMngTest, RewardIsPaidOnTheMainLoopOnlyOnceTheAdHasPlayedItsCountdown) {
    int rewards = 0;
    network->RewardAction = Recorder(rewards);
    network->ShowRewardAd();
    Frames(2);
    EXPECT_EQ(Count("Rewarded ad is not ready yet."), 1);
    EXPECT_FALSE(Shows("RewardedAdView"));

    Started();
    for (bool watchToTheEnd : {false, true}) {
        SCOPED_TRACE(watchToTheEnd);
        // The log runs on over both rounds, so the new load is checked against the count before
        // it: 1 then 2, and 2 then 3.
        int loadsBefore = Count("Rewarded ad loaded.");
        network->ShowRewardAd();
        Frames(2);
        ASSERT_TRUE(Shows("RewardedAdView"));
        EXPECT_GE(Count("Rewarded ad opening."), 1);
        // The first round leaves after 1 s of the 2 s countdown and earns nothing; the second
        // waits 2.2 s, past its end, and earns once.
        Seconds(watchToTheEnd ? REWARD_COUNTDOWN + 0.2 : REWARD_COUNTDOWN / 2);
        EXPECT_EQ(CountStartingWith("Rewarded ad granted a reward: "), watchToTheEnd ? 1 : 0);
        Close();
        Frames(2);
        EXPECT_FALSE(Shows("RewardedAdView"));
        EXPECT_EQ(rewards, watchToTheEnd ? 1 : 0);
        Seconds(LATENCY + 0.1);
        EXPECT_EQ(Count("Rewarded ad loaded."), loadsBefore + 1) << "a closed rewarded ad is replaced";
    }
    EXPECT_EQ(Count("Rewarded ad granted a reward: 1"), 1);
}

TEST_F(AdNetworkMngTest, AnInterstitialThatFailedToShowIsNeverReplacedTheOtherKindsAre) {
    // Affects shows only, so Started still loads one ad of each kind; it is set before Init
    // requests them.
    Configure("fail_show=all");
    Started();
    network->ShowInterstitialAd();
    network->ShowRewardAd();
    network->ShowAppOpenAd();
    Frames(2);
    EXPECT_EQ(CountStartingWith("Interstitial ad failed to show with error: "), 1);
    EXPECT_EQ(CountStartingWith("Rewarded ad failed to show with error: "), 1);
    EXPECT_EQ(CountStartingWith("AppOpen ad failed to show with error: "), 1);
    // Five latencies, 2.5 s, leave time for more than one further load, so the counts of 2 below
    // also show that a replacement is fetched once and not again and again.
    Seconds(5 * LATENCY);
    EXPECT_EQ(Count("Interstitial ad loaded."), 1);
    EXPECT_EQ(Count("Rewarded ad loaded."), 2);
    EXPECT_EQ(Count("AppOpen ad loaded."), 2);
    network->ShowInterstitialAd();
    EXPECT_EQ(Count("Interstitial ad is not ready yet."), 1) << "the failed one stays, destroyed";
}

TEST_F(AdNetworkMngTest, InterstitialAndAppOpenCloseWithTheirButtonAndReportOnTheMainLoop) {
    int interstitials = 0, appOpens = 0;
    network->InterstitialAction = Recorder(interstitials);
    network->AppOpenedAction = Recorder(appOpens);
    Started();
    struct Case {
        const char* view;
        std::function<void()> show;
        int* runs;
        const char* closed;
    };
    Case cases[] = {
        {"InterstitialAdView", [&] { network->ShowInterstitialAd(); }, &interstitials,
         "Interstitial ad closed."},
        {"AppOpenAdView", [&] { network->ShowAppOpenAd(); }, &appOpens, "AppOpen ad closed."},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.view);
        c.show();
        Frames(2);
        ASSERT_TRUE(Shows(c.view));
        EXPECT_FALSE(Shows("adCloseButton")) << "offered only after the countdown";
        // 1.1 s carries the ad past its 1 s countdown, after which Close finds the button; without
        // the wait Close would fail the case.
        Seconds(COUNTDOWN + 0.1);
        Close();
        Frames(1);
        EXPECT_FALSE(Shows(c.view));
        EXPECT_EQ(Count(c.closed), 1);
        EXPECT_EQ(*c.runs, 1);
    }
    Seconds(LATENCY + 0.1);
    EXPECT_EQ(Count("Interstitial ad loaded."), 2);
    EXPECT_EQ(Count("AppOpen ad loaded."), 2);
    EXPECT_EQ(Count("DestroyAppOpenAd start"), 1);
}

TEST_F(AdNetworkMngTest, OneBannerAtATimeAndOnlyAClickRunsItsCallback) {
    int clicks = 0;
    network->AdaptiveBannerAction = Recorder(clicks);
    network->LoadAdaptiveBannerAd(AdPosition::Top, std::nullopt);
    Seconds(LATENCY + 0.1);
    // Keeps hold of the first banner, so that its state can still be asked for after the second
    // load has replaced it.
    auto first = network->BannerView();
    network->LoadAdaptiveBannerAd(AdPosition::Top, std::nullopt);
    EXPECT_TRUE(first->IsDestroyed());
    Seconds(LATENCY + 0.1);
    EXPECT_EQ(Count("Banner ad loaded."), 2);
    EXPECT_EQ(Count("Banner ad recorded an impression."), 2);
    int views = 0;
    // Find only tells whether a view exists, so the children are counted by name to show that the
    // first banner's view has gone; the comparison adds 0 or 1.
    for (GameObject* o : GameObject::Find("AdSafeArea")->children()) views += o->name == "BannerAdView";
    EXPECT_EQ(views, 1);
    EXPECT_EQ(clicks, 0) << "loading and showing are no clicks";

    UiFrames::Click(GameObject::Find("BannerAdView"));
    // The click is reported on the network's thread; waiting for it first lets the next frame run
    // the callback on the main loop.
    AdNetwork::WaitIdle();
    Frames(1);
    EXPECT_EQ(Count("Banner ad recorded a click."), 1);
    EXPECT_EQ(clicks, 1);

    // A custom size named BANNER is reported as illegal at once, without a frame, while
    // AdSize::MediumRectangle() reaches the view.
    network->LoadAdaptiveBannerAd(AdPosition::Top, AdSize{320, 50, "BANNER"});
    EXPECT_EQ(Count("Illegal AdSize value : 320x50 BANNER"), 1);
    network->LoadAdaptiveBannerAd(AdPosition::Top, AdSize::MediumRectangle());
    EXPECT_EQ(network->BannerView()->size(), AdSize::MediumRectangle());
}

TEST_F(AdNetworkMngTest, EventsThatArriveAfterTheWrapperIsGoneTouchNothing) {
    network->Init();
    network->LoadAdaptiveBannerAd(AdPosition::Top, std::nullopt);
    // No frame has run since the loads began, so they are still pending when the wrapper goes; the
    // 0.6 s after that make their events due with no wrapper to receive them.
    DestroyImmediate(&network->gameObject());
    Seconds(LATENCY + 0.1);
    EXPECT_EQ(CountStartingWith("Interstitial ad"), 0);
    EXPECT_EQ(CountStartingWith("Banner ad"), 0);
    EXPECT_FALSE(Shows("BannerAdView"));
}

// The settings file is named from outside: whatever it names, the start goes
// on, with one warning and the defaults when it is not a small regular file.
TEST_F(AdNetworkMngTest, TheSettingsFileIsReadOnlyWhenItIsASmallRegularFile) {
    TempDir dir("orchard-ad-settings");
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A newline and fill=0 make 7 bytes, so the file is exactly at the limit; the setting sits at
    // its very end, where a shortened read would lose it.
    const std::string largest = std::string(AdNetwork::MAX_SETTINGS_FILE_BYTES - 7, '#') + "\nfill=0";
    std::ofstream(dir / "largest") << largest;
    std::ofstream(dir / "oversized") << std::string(AdNetwork::MAX_SETTINGS_FILE_BYTES + 1, '#');
    std::ofstream(dir / "good") << "fill=0.5\nlatency=2\n";
    struct Case {
        std::string path;
        std::string text;  // "" with one warning when refused
    };
    // /dev/zero never ends, and a fifo with no writer would hold up a plain blocking open, so
    // these two have to be refused by their kind and not after reading them.
    const Case cases[] = {
        {dir / "good", "fill=0.5\nlatency=2\n"},
        {dir / "largest", largest},
        {dir / "oversized", ""},
        {fifo, ""},  // opened without blocking, refused
        {"/dev/zero", ""},
        {dir.path().string(), ""},
        {dir / "missing", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Drops both the lines already collected and those still waiting in Debug, so the warning
        // counted below belongs to this path.
        lines.clear();
        Debug::TakeLines();
        EXPECT_EQ(AdNetwork::ReadSettingsFile(c.path), c.text);
        EXPECT_EQ(CountStartingWith("warning: ad network settings file "), c.text.empty() ? 1 : 0);
    }
    EXPECT_EQ(AdNetwork::Settings::Parse(AdNetwork::ReadSettingsFile(dir / "largest")).fillRate, 0);
}

}  // namespace
