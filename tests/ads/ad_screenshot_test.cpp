// The rewarded ad drawn by the real renderer over a plain backdrop: its
// message, countdown and close button are on screen. With
// ORCHARD_SCREENSHOT_DIR set the picture is kept there (a check of the drawing alone).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ads/ad_network_mng.h"
#include "platform/app/app.h"
#include "platform/render/graphics.h"
#include "platform/services/ad_network.h"
#include "platform/services/main_thread_dispatcher.h"
#include "platform/ui/localization.h"
#include "platform/ui/ui.h"
#include "support/screenshot_dir.h"
#include "support/temp_dir.h"

namespace {

// Runs App itself in a scene of its own, without the ads fixture, so the network's default
// countdowns apply instead of the fixture's short ones.
TEST(AdScreenshot, RewardedAdShowsItsMessageCountdownAndCloseButton) {
    TempDir tmp("orchard-ad-shot");
    ASSERT_TRUE(tmp.ok());
    std::filesystem::path out = ScreenshotDir(tmp.path());
    AppConfig config;
    config.headless = true;
    config.width = 1080;
    config.height = 2640;
    config.dataDir = tmp.path().string();
    config.echoLog = false;
    ASSERT_TRUE(App::Init(config));
    Localization::SetLocale("en");
    AdNetwork::SetSettings({});

    GameObject* canvas = Scene::Get().CreateObject("Backdrop");
    canvas->AddComponent<Canvas>();
    GameObject* fill = Scene::Get().CreateObject("fill", canvas);
    fill->AddComponent<RectTransform>()->Stretch();
    fill->AddComponent<Image>()->color = Color::Hex(0xBFE3F2);
    GameObject* managers = Scene::Get().CreateObject("AdsMng");
    auto* network = managers->AddComponent<AdNetworkMng>();
    managers->AddComponent<MainThreadDispatcher>();
    network->Init();
    // One second at 30 frames a second; waiting after each frame lets the loads that have come due
    // be delivered before the next one, so the result does not hang on how fast the frames run.
    for (int i = 0; i < 30; ++i) {
        App::Frame();
        AdNetwork::WaitIdle();
    }
    ASSERT_TRUE(network->HasRewardedAd());
    network->ShowRewardAd();
    for (int i = 0; i < 45; ++i) App::Frame();  // 1.5 s into the 5 s countdown
    GameObject* view = GameObject::Find("RewardedAdView");
    ASSERT_NE(view, nullptr);
    // The countdown is still running here, and the button is already offered, unlike on
    // interstitial and app-open ads, where it waits for the end.
    EXPECT_NE(GameObject::Find("adCloseButton"), nullptr) << "a rewarded ad can be left at once";
    GameObject* digits = view->FindDescendant("adCountdownText");
    ASSERT_NE(digits, nullptr);
    // Of the 5 s, 1.5 have passed and 3.5 remain, which the ad shows as 4.
    EXPECT_EQ(digits->GetComponent<Text>()->text, "4");

    std::filesystem::path file = out / "ads_rewarded_plain.png";
    ASSERT_TRUE(App::Screenshot(file.string()));
    // A size test only: it catches a nearly empty picture without comparing pixels, so small
    // changes to the look do not fail here.
    EXPECT_GT(std::filesystem::file_size(file), 10000u) << "a picture with something in it";
    App::Shutdown();
}

}  // namespace
