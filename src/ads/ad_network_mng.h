#pragma once
// The game's only contact with the ad network: starts it, keeps one
// interstitial, one rewarded and one app-open ad loaded, builds and destroys
// the banner, logs every event, and hands four events back to the game on the
// main loop (banner click, interstitial closed, reward earned, app-open closed).
//
// The network delivers its events on its own thread. Logging, destroying,
// reloading and IsFalidLoadBanner happen there, under this wrapper's lock;
// everything the game does in reaction goes through MainThreadDispatcher.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "ads/ad_types.h"
#include "core/manager.h"
#include "platform/scene/scene.h"
#include "platform/services/ad_network.h"

class AdNetworkMng : public Component, public Manager<AdNetworkMng> {
public:
    // Scene values: the release switch and the unit ids. The constructor gives
    // the test ids; settings "release" and "unit.<Kind>.<Variant>" (the
    // network's settings file or environment) override them in OnCreate.
    bool isRelease = false;
    std::string adUnitIdBannerAndroidTest = "house-test/banner";
    std::string adUnitIdBannerAndroidRlease;
    std::string adUnitIdBannerIPhoneTest = "house-test/banner";
    std::string adUnitIdBannerIPhoneRlease;
    std::string adUnitIdAdaBannerAndroidTest = "house-test/adaptive-banner";
    std::string adUnitIdAdaBannerAndroidRlease;
    std::string adUnitIdAdaBannerIPhoneTest = "house-test/adaptive-banner";
    std::string adUnitIdAdaBannerIPhoneRlease;
    std::string adUnitIdInterstitialAndroidTest = "house-test/interstitial";
    std::string adUnitIdInterstitialAndroidRlease;
    std::string adUnitIdInterstitialIPhoneTest = "house-test/interstitial";
    std::string adUnitIdInterstitialIPhoneRlease;
    std::string adUnitIdRewardAndroidTest = "house-test/rewarded";
    std::string adUnitIdRewardAndroidRlease;
    std::string adUnitIdRewardIPhoneTest = "house-test/rewarded";
    std::string adUnitIdRewardIPhoneRlease;
    std::string adUnitIdAppOpenAndroidTest = "house-test/app-open";
    std::string adUnitIdAppOpenAndroidRlease;
    std::string adUnitIdAppOpenIPhoneTest = "house-test/app-open";
    std::string adUnitIdAppOpenIPhoneRlease;

    // Set by callers before they ask for an ad; never cleared. Run on the main loop.
    std::function<void()> AdaptiveBannerAction;
    std::function<void()> InterstitialAction;
    std::function<void()> RewardAction;
    std::function<void()> AppOpenedAction;

    // Set when a banner failed to load; the stage clears it at round start.
    bool IsFalidLoadBanner() const { return _isFalidLoadBanner.load(); }
    void SetIsFalidLoadBanner(bool failed) { _isFalidLoadBanner.store(failed); }

    // The current banner, also once destroyed (it then reports so).
    std::shared_ptr<AdNetwork::BannerView> BannerView() const;
    void SetBannerView(std::shared_ptr<AdNetwork::BannerView> view);

    void OnCreate() override;
    void OnDestroy() override;

    void Init();
    AdNetwork::AdRequest CreateAdRequest() const { return {}; }
    void LoadAdaptiveBannerAd(AdPosition position, OptionalAdSize size);
    void LoadBannerAd(AdSize size, AdPosition position);
    void DestroyBannerAd();
    void LoadInterstitialAd();
    void LoadRewardAd();
    void LoadAppOpenAd();
    void ShowInterstitialAd();
    void ShowRewardAd();
    void ShowAppOpenAd();
    void DestroyInterstitialAd();
    void DestroyRewardedAd();
    void DestroyAppOpenAd();

    // What is loaded now (tests, and the pacing's checks).
    bool HasInterstitialAd() const;
    bool HasRewardedAd() const;
    bool HasAppOpenAd() const;

private:
    // Handlers on the network's thread reach this wrapper through `Link`, which
    // forgets it when the component goes, so a late event touches nothing.
    struct Link {
        std::recursive_mutex m;
        AdNetworkMng* self = nullptr;
    };
    template <class Fn>
    static void With(const std::shared_ptr<Link>& link, Fn fn);
    // Queues the callback property `member` to run on the main loop, if still set then.
    void RunOnMainLoop(std::function<void()> AdNetworkMng::*member);

    void ReadSettings();
    const std::string& UnitId(const std::string& kind) const;
    void RegisterInterstitialHandlers(const std::shared_ptr<AdNetwork::InterstitialAd>& ad);
    void RegisterRewardedHandlers(const std::shared_ptr<AdNetwork::RewardedAd>& ad);
    void RegisterAppOpenHandlers(const std::shared_ptr<AdNetwork::AppOpenAd>& ad);

    std::shared_ptr<Link> _link = std::make_shared<Link>();
    std::shared_ptr<AdNetwork::BannerView> bannerView;
    std::shared_ptr<AdNetwork::InterstitialAd> interstitialAd;
    std::shared_ptr<AdNetwork::RewardedAd> rewardedAd;
    std::shared_ptr<AdNetwork::AppOpenAd> appOpenAd;
    std::atomic<bool> _isFalidLoadBanner{false};
};
