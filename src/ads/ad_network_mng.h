#pragma once
// The game's side of the ad network: loads, shows and destroys
// advertisements and reports their events on the main loop. On builds with no
// ad network (desktop, headless) nothing is ever loaded.

#include <functional>

#include "ads/ad_types.h"
#include "core/manager.h"
#include "platform/scene/scene.h"

class AdNetworkMng : public Component, public Manager<AdNetworkMng> {
public:
    std::function<void()> AdaptiveBannerAction;
    std::function<void()> InterstitialAction;
    std::function<void()> RewardAction;
    std::function<void()> AppOpenedAction;

    // Set when a banner failed to load; the stage clears it at round start.
    bool IsFalidLoadBanner() const { return _isFalidLoadBanner; }
    void SetIsFalidLoadBanner(bool failed) { _isFalidLoadBanner = failed; }

    void OnCreate() override;

    // Starts the ad network and the first loads.
    void Init();
    // Shows the loaded rewarded ad; RewardAction runs once the reward is earned.
    void ShowRewardAd();
    void DestroyBannerAd();

private:
    bool _isFalidLoadBanner = false;
};
