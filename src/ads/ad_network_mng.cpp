/*
 * Drives banner, interstitial, rewarded and app-open ads through load, show, close and, for the
 * full-screen kinds, reload. Init requests the three full-screen ads; a successful load stores the
 * ad and attaches handlers, and a close destroys it and requests the next. Loads, shows and
 * network events share the recursive mutex in Link, which also holds the pointer back to the
 * component. Handlers enter through With, which drops events once that pointer is null, while game
 * callbacks are queued with RunOnMainLoop and run without the lock.
 */
#include "ads/ad_network_mng.h"

#include <charconv>

#include "audio/bgm_manager.h"
#include "platform/scene/log.h"
#include "platform/services/main_thread_dispatcher.h"

namespace {

using AdNetwork::AdError;

// Gives the shortest digits that read back as the same double: 10.0 becomes "10" and 0.5 becomes
// "0.5", where std::to_string would give "10.000000". That one serves only if the buffer is too
// small.
std::string DecimalText(double v) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return ec == std::errc() ? std::string(buffer, end) : std::to_string(v);
}

void StopMusic() {
    if (BGMManager* bgm = BGMManager::Instance.get()) bgm->Stop();
}

}  // namespace

// Runs fn with the lock held for its whole length, so OnDestroy, which takes the same lock, waits
// until a running handler is done. The mutex has to be recursive because fn calls methods such as
// DestroyBannerAd that lock it again on the same thread.
template <class Fn>
void AdNetworkMng::With(const std::shared_ptr<Link>& link, Fn fn) {
    std::lock_guard lock(link->m);
    if (link->self) fn(*link->self);
}

// The queued job carries the link and a member pointer, not the function itself, so the property
// is read when the job runs. The lock covers only the fetch of self; the callback runs without it,
// so game code cannot hold up the network's handlers. This relies on the component not being
// destroyed on another thread during the job.
void AdNetworkMng::RunOnMainLoop(std::function<void()> AdNetworkMng::*member) {
    MainThreadDispatcher::Enqueue([link = _link, member] {
        AdNetworkMng* self = nullptr;
        {
            std::lock_guard lock(link->m);
            self = link->self;
        }
        if (!self) return;
        // A copy: the callback may set the property again while it runs.
        std::function<void()> callback = self->*member;
        if (callback) callback();
    });
}

void AdNetworkMng::OnCreate() {
    // When registration is refused, self stays null: With then drops each event, and OnDestroy
    // returns at its first check.
    if (!RegisterInstance(this)) return;
    std::lock_guard lock(_link->m);
    _link->self = this;
    ReadSettings();
}

void AdNetworkMng::OnDestroy() {
    std::lock_guard lock(_link->m);
    if (_link->self != this) return;
    // Cleared before the banner is destroyed, so an event raised by Destroy no longer reaches this
    // component.
    _link->self = nullptr;
    if (bannerView) bannerView->Destroy();
}

void AdNetworkMng::ReadSettings() {
    // A missing setting keeps isRelease; a present one that is none of these three spellings, such
    // as "TRUE" or "yes", sets it to false.
    if (auto release = AdNetwork::Setting("release"))
        isRelease = *release == "1" || *release == "true" || *release == "True";
    struct Field {
        const char* key;
        std::string AdNetworkMng::*member;
    };
    static const Field FIELDS[] = {
        {"unit.Banner.Test", &AdNetworkMng::adUnitIdBannerAndroidTest},
        {"unit.Banner.Release", &AdNetworkMng::adUnitIdBannerAndroidRlease},
        {"unit.AdaBanner.Test", &AdNetworkMng::adUnitIdAdaBannerAndroidTest},
        {"unit.AdaBanner.Release", &AdNetworkMng::adUnitIdAdaBannerAndroidRlease},
        {"unit.Interstitial.Test", &AdNetworkMng::adUnitIdInterstitialAndroidTest},
        {"unit.Interstitial.Release", &AdNetworkMng::adUnitIdInterstitialAndroidRlease},
        {"unit.Reward.Test", &AdNetworkMng::adUnitIdRewardAndroidTest},
        {"unit.Reward.Release", &AdNetworkMng::adUnitIdRewardAndroidRlease},
        {"unit.AppOpen.Test", &AdNetworkMng::adUnitIdAppOpenAndroidTest},
        {"unit.AppOpen.Release", &AdNetworkMng::adUnitIdAppOpenAndroidRlease},
    };
    for (const Field& f : FIELDS)
        if (auto value = AdNetwork::Setting(f.key)) this->*f.member = *value;
}

// Any kind not named here falls through to the app-open id. The result refers to a member, so it
// changes if that member is reassigned. With isRelease false, "Reward" picks
// adUnitIdRewardAndroidTest.
const std::string& AdNetworkMng::UnitId(const std::string& kind) const {
    if (kind == "Banner") return isRelease ? adUnitIdBannerAndroidRlease : adUnitIdBannerAndroidTest;
    if (kind == "AdaBanner") return isRelease ? adUnitIdAdaBannerAndroidRlease : adUnitIdAdaBannerAndroidTest;
    if (kind == "Interstitial")
        return isRelease ? adUnitIdInterstitialAndroidRlease : adUnitIdInterstitialAndroidTest;
    if (kind == "Reward") return isRelease ? adUnitIdRewardAndroidRlease : adUnitIdRewardAndroidTest;
    return isRelease ? adUnitIdAppOpenAndroidRlease : adUnitIdAppOpenAndroidTest;
}

std::shared_ptr<AdNetwork::BannerView> AdNetworkMng::BannerView() const {
    // The copied shared_ptr keeps the view alive for the caller even if another load replaces it.
    std::lock_guard lock(_link->m);
    return bannerView;
}

void AdNetworkMng::SetBannerView(std::shared_ptr<AdNetwork::BannerView> view) {
    std::lock_guard lock(_link->m);
    bannerView = std::move(view);
}

bool AdNetworkMng::HasInterstitialAd() const {
    std::lock_guard lock(_link->m);
    return interstitialAd != nullptr;
}

bool AdNetworkMng::HasRewardedAd() const {
    std::lock_guard lock(_link->m);
    return rewardedAd != nullptr;
}

bool AdNetworkMng::HasAppOpenAd() const {
    std::lock_guard lock(_link->m);
    return appOpenAd != nullptr;
}

void AdNetworkMng::Init() {
    Debug::Log("AdNetworkMng Init");
    AdNetwork::RequestConfiguration configuration;
    configuration.tagForChildDirectedTreatment = AdNetwork::RequestConfiguration::ChildDirected::False;
    // The configuration is set first so that it is in place before any request goes out. The loads
    // do not wait for the initialisation callback, which is empty.
    AdNetwork::SetRequestConfiguration(configuration);
    AdNetwork::Initialize([] {});
    LoadInterstitialAd();
    LoadRewardAd();
    LoadAppOpenAd();
}

// Banner

void AdNetworkMng::LoadAdaptiveBannerAd(AdPosition position, OptionalAdSize size) {
    std::lock_guard lock(_link->m);
    Debug::Log(isRelease ? "release" : "test");
    const std::string& adUnitId = UnitId("AdaBanner");
    Debug::Log("banner adUnitId: " + adUnitId);
    if (bannerView) DestroyBannerAd();

    AdSize adSize;
    if (!size)
        adSize = AdSize::AnchoredAdaptiveForCurrentOrientation(AdSize::FULL_WIDTH);
    else if (*size == AdSize::MediumRectangle())
        adSize = *size;
    else {
        Debug::Log("Illegal AdSize value : " + size->ToString());
        return;
    }

    bannerView = AdNetwork::BannerView::Create(adUnitId, adSize, position);
    // Handlers capture the link rather than this, so one that fires after the component is gone
    // finds a null self. They are attached before LoadAd so that an early event is not missed.
    std::shared_ptr<Link> link = _link;
    bannerView->OnBannerAdLoaded = [link] {
        With(link, [](AdNetworkMng&) { Debug::Log("Banner ad loaded."); });
    };
    bannerView->OnBannerAdLoadFailed = [link](const AdError& error) {
        With(link, [&](AdNetworkMng& self) {
            Debug::Log("Banner ad failed to load with error: " + error.message);
            // Runs on the network's thread, which is why the flag is atomic: the game can poll it
            // without this lock.
            self.SetIsFalidLoadBanner(true);
            self.DestroyBannerAd();
        });
    };
    bannerView->OnAdFullScreenContentOpened = [link] {
        With(link, [](AdNetworkMng&) { Debug::Log("Banner ad opening."); });
    };
    bannerView->OnAdFullScreenContentClosed = [link] {
        With(link, [](AdNetworkMng&) { Debug::Log("Banner ad closed."); });
    };
    bannerView->OnAdImpressionRecorded = [link] {
        With(link, [](AdNetworkMng&) { Debug::Log("Banner ad recorded an impression."); });
    };
    bannerView->OnAdClicked = [link] {
        With(link, [](AdNetworkMng& self) {
            Debug::Log("Banner ad recorded a click.");
            self.RunOnMainLoop(&AdNetworkMng::AdaptiveBannerAction);
        });
    };
    bannerView->LoadAd(CreateAdRequest());
}

// Uses the "Banner" unit id and attaches no handlers, so its events neither set the failure flag
// nor queue AdaptiveBannerAction.
void AdNetworkMng::LoadBannerAd(AdSize size, AdPosition position) {
    std::lock_guard lock(_link->m);
    if (bannerView) DestroyBannerAd();
    bannerView = AdNetwork::BannerView::Create(UnitId("Banner"), size, position);
    bannerView->LoadAd(CreateAdRequest());
}

void AdNetworkMng::DestroyBannerAd() {
    std::lock_guard lock(_link->m);
    Debug::Log("DestroyBannerAd start");
    // bannerView keeps pointing at the destroyed view, which BannerView() still returns. The next
    // load calls Destroy on it again, so Destroy has to tolerate repeated calls.
    if (bannerView) bannerView->Destroy();
}

// Interstitial

void AdNetworkMng::LoadInterstitialAd() {
    std::lock_guard lock(_link->m);
    AdNetwork::InterstitialAd::Load(
        UnitId("Interstitial"), CreateAdRequest(),
        [link = _link](std::shared_ptr<AdNetwork::InterstitialAd> ad, std::optional<AdError> error) {
            With(link, [&](AdNetworkMng& self) {
                if (error) {
                    Debug::Log("Interstitial ad failed to load with error: " + error->message);
                    return;
                }
                if (!ad) {
                    Debug::Log("Interstitial ad failed to load.");
                    return;
                }
                Debug::Log("Interstitial ad loaded.");
                // Storing and attaching handlers happen under one lock, so ShowInterstitialAd
                // cannot pick up an ad without its handlers.
                self.interstitialAd = ad;
                self.RegisterInterstitialHandlers(ad);
            });
        });
}

void AdNetworkMng::RegisterInterstitialHandlers(const std::shared_ptr<AdNetwork::InterstitialAd>& ad) {
    // The handlers hold the link and not the ad; a shared_ptr to the ad inside its own handlers
    // would form a cycle and keep it alive for good.
    std::shared_ptr<Link> link = _link;
    ad->OnAdFullScreenContentOpened = [link] {
        With(link, [](AdNetworkMng&) { Debug::Log("Interstitial ad opening."); });
    };
    ad->OnAdFullScreenContentClosed = [link] {
        With(link, [](AdNetworkMng& self) {
            Debug::Log("Interstitial ad closed.");
            // The action is only queued here, and its job must take the lock before running, so on
            // the main loop it starts after the destroy and the new request. Destroying comes
            // before loading because a result delivered at once would replace interstitialAd, and
            // the fresh ad would be the one destroyed.
            self.RunOnMainLoop(&AdNetworkMng::InterstitialAction);
            self.DestroyInterstitialAd();
            self.LoadInterstitialAd();
        });
    };
    ad->OnAdImpressionRecorded = [link] {
        With(link, [](AdNetworkMng&) { Debug::Log("Interstitial ad recorded an impression."); });
    };
    ad->OnAdClicked = [link] {
        With(link, [](AdNetworkMng&) { Debug::Log("Interstitial ad recorded a click."); });
    };
    ad->OnAdFullScreenContentFailed = [link](const AdError& error) {
        With(link, [&](AdNetworkMng& self) {
            Debug::Log("Interstitial ad failed to show with error: " + error.message);
            self.DestroyInterstitialAd();  // and no new load: none for the rest of the run
        });
    };
}

void AdNetworkMng::ShowInterstitialAd() {
    std::lock_guard lock(_link->m);
    if (interstitialAd && interstitialAd->CanShowAd())
        interstitialAd->Show();
    else
        Debug::Log("Interstitial ad is not ready yet.");
}

void AdNetworkMng::DestroyInterstitialAd() {
    std::lock_guard lock(_link->m);
    if (interstitialAd) interstitialAd->Destroy();
}

// Rewarded

void AdNetworkMng::LoadRewardAd() {
    std::lock_guard lock(_link->m);
    const std::string& adUnitId = UnitId("Reward");
    if (adUnitId.empty()) return;
    AdNetwork::RewardedAd::Load(
        adUnitId, CreateAdRequest(),
        [link = _link](std::shared_ptr<AdNetwork::RewardedAd> ad, std::optional<AdError> error) {
            With(link, [&](AdNetworkMng& self) {
                if (error) {
                    Debug::Log("Rewarded ad failed to load with error: " + error->message);
                    return;
                }
                if (!ad) {
                    Debug::Log("Rewarded ad failed to load.");
                    return;
                }
                Debug::Log("Rewarded ad loaded.");
                self.rewardedAd = ad;
                self.RegisterRewardedHandlers(ad);
            });
        });
}

void AdNetworkMng::RegisterRewardedHandlers(const std::shared_ptr<AdNetwork::RewardedAd>& ad) {
    std::shared_ptr<Link> link = _link;
    ad->OnAdFullScreenContentOpened = [link] {
        With(link, [](AdNetworkMng&) { Debug::Log("Rewarded ad opening."); });
    };
    ad->OnAdFullScreenContentClosed = [link] {
        With(link, [](AdNetworkMng& self) {
            Debug::Log("Rewarded ad closed.");
            // Closing queues no game callback: RewardAction comes from the reward event in
            // ShowRewardAd, so an ad closed without one gives nothing.
            self.DestroyRewardedAd();
            self.LoadRewardAd();
        });
    };
    ad->OnAdImpressionRecorded = [link] {
        With(link, [](AdNetworkMng&) { Debug::Log("Rewarded ad recorded an impression."); });
    };
    ad->OnAdClicked = [link] {
        With(link, [](AdNetworkMng&) { Debug::Log("Rewarded ad recorded a click."); });
    };
    ad->OnAdFullScreenContentFailed = [link](const AdError& error) {
        With(link, [&](AdNetworkMng& self) {
            Debug::Log("Rewarded ad failed to show with error: " + error.message);
            self.DestroyRewardedAd();
            self.LoadRewardAd();
        });
    };
}

void AdNetworkMng::ShowRewardAd() {
    std::lock_guard lock(_link->m);
    if (!rewardedAd) {
        Debug::Log("Rewarded ad is not ready yet.");
        return;
    }
    // Show is called with the lock held; an event delivered on this same thread still gets through
    // because the mutex is recursive. The reward amount is only logged, as RewardAction takes no
    // argument.
    rewardedAd->Show([link = _link](const AdNetwork::Reward& reward) {
        With(link, [&](AdNetworkMng& self) {
            Debug::Log("Rewarded ad granted a reward: " + DecimalText(reward.amount));
            self.RunOnMainLoop(&AdNetworkMng::RewardAction);
        });
    });
}

void AdNetworkMng::DestroyRewardedAd() {
    std::lock_guard lock(_link->m);
    if (rewardedAd) rewardedAd->Destroy();
}

// App-open

void AdNetworkMng::LoadAppOpenAd() {
    std::lock_guard lock(_link->m);
    AdNetwork::AppOpenAd::Load(
        UnitId("AppOpen"), CreateAdRequest(),
        [link = _link](std::shared_ptr<AdNetwork::AppOpenAd> ad, std::optional<AdError> error) {
            With(link, [&](AdNetworkMng& self) {
                if (error) {
                    Debug::Log("AppOpen ad failed to load with error: " + error->message);
                    return;
                }
                if (!ad) {
                    Debug::Log("AppOpen ad failed to load.");
                    return;
                }
                Debug::Log("AppOpen ad loaded.");
                self.appOpenAd = ad;
                self.RegisterAppOpenHandlers(ad);
            });
        });
}

void AdNetworkMng::RegisterAppOpenHandlers(const std::shared_ptr<AdNetwork::AppOpenAd>& ad) {
    std::shared_ptr<Link> link = _link;
    ad->OnAdFullScreenContentOpened = [link] {
        With(link, [](AdNetworkMng&) { Debug::Log("AppOpen ad opening."); });
    };
    ad->OnAdFullScreenContentClosed = [link] {
        With(link, [](AdNetworkMng& self) {
            Debug::Log("AppOpen ad closed.");
            // Queued on close only; the failed-show handler below reloads without it.
            self.RunOnMainLoop(&AdNetworkMng::AppOpenedAction);
            self.DestroyAppOpenAd();
            self.LoadAppOpenAd();
        });
    };
    ad->OnAdImpressionRecorded = [link] {
        With(link, [](AdNetworkMng&) { Debug::Log("AppOpen ad recorded an impression."); });
    };
    ad->OnAdClicked = [link] {
        With(link, [](AdNetworkMng&) { Debug::Log("AppOpen ad recorded a click."); });
    };
    ad->OnAdFullScreenContentFailed = [link](const AdError& error) {
        With(link, [&](AdNetworkMng& self) {
            Debug::Log("AppOpen ad failed to show with error: " + error.message);
            self.DestroyAppOpenAd();
            self.LoadAppOpenAd();
        });
    };
}

void AdNetworkMng::ShowAppOpenAd() {
    std::lock_guard lock(_link->m);
    if (!appOpenAd) {
        Debug::Log("AppOpen ad is not ready yet.");
        return;
    }
    Debug::Log("AppOpen ad show.");
    // Reached only with an ad stored, so a call that finds none leaves the music playing. This
    // class does not start it again.
    StopMusic();
    appOpenAd->Show();
}

void AdNetworkMng::DestroyAppOpenAd() {
    std::lock_guard lock(_link->m);
    Debug::Log("DestroyAppOpenAd start");
    if (appOpenAd) appOpenAd->Destroy();
}
