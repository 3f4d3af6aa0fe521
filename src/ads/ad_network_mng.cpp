#include "ads/ad_network_mng.h"

#include "platform/scene/log.h"

void AdNetworkMng::OnCreate() {
    RegisterInstance(this);
}

void AdNetworkMng::DestroyBannerAd() {
    Debug::Log("DestroyBannerAd start");
    // No banner view exists until the ad network is wired in.
}

void AdNetworkMng::Init() {
    Debug::Log("AdNetworkMng Init");
}

// Nothing is ever loaded until the ad network is wired in.
void AdNetworkMng::ShowRewardAd() {
    Debug::Log("Rewarded ad is not ready yet.");
}
