#pragma once
// When advertisements may appear (interval and round-count rules).

#include "ads/ad_types.h"
#include "core/manager.h"
#include "platform/scene/scene.h"

class AdsMovieMng : public Component, public Manager<AdsMovieMng> {
public:
    void OnCreate() override;

    // True when a banner is showing or has been asked for; the size is not used.
    bool ShowAdaptiveBannerAd(AdPosition position, OptionalAdSize size = std::nullopt);
};
