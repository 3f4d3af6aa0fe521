#pragma once
// Between the simulated network's thread side (ad_network.cpp) and its views
// on the main loop (ad_views.cpp). Not for use outside this folder.

#include <functional>
#include <memory>

#include "platform/services/ad_network.h"

namespace AdNetwork {

struct Internal {
    // Runs `fn` on the network's thread after `delaySeconds` of its clock.
    static void Post(double delaySeconds, std::function<void()> fn);

    // From the views (main loop): the player's actions become events on the network's thread.
    static void BannerShown(const std::shared_ptr<BannerView>& banner);
    static void BannerClicked(const std::shared_ptr<BannerView>& banner);
    static void FullScreenShown(const std::shared_ptr<FullScreenAd>& ad);
    static void FullScreenClicked(const std::shared_ptr<FullScreenAd>& ad);
    static void FullScreenClosed(const std::shared_ptr<FullScreenAd>& ad);
    static void RewardEarned(const std::shared_ptr<FullScreenAd>& ad, std::function<void()> onReward);

    static bool BannerGone(const BannerView& banner) { return banner._phase.load() == BannerView::DESTROYED; }
    static bool FullScreenGone(const FullScreenAd& ad) { return ad._phase.load() == FullScreenAd::DESTROYED; }
};

// The views, made and removed on the main loop.
namespace Views {
void ShowBanner(const std::shared_ptr<BannerView>& banner);
void ShowFullScreen(const std::shared_ptr<FullScreenAd>& ad, std::function<void()> onReward);
// Makes the views asked for since the last call (main loop only).
void Pump();
// Removes every view now (a fresh start).
void Clear();
}  // namespace Views

}  // namespace AdNetwork
