#include "ads/ad_network_mng.h"

#include "platform/scene/log.h"

void AdNetworkMng::OnCreate() {
    RegisterInstance(this);
}

void AdNetworkMng::DestroyBannerAd() {
    Debug::Log("DestroyBannerAd start");
    // No banner view exists until the ad network is wired in.
}
