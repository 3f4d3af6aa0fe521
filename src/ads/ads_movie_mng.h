#pragma once
// When advertisements may appear (interval and round-count rules).

#include "ads/ad_types.h"
#include "core/manager.h"
#include "platform/scene/datetime.h"
#include "platform/scene/scene.h"

class AdsMovieMng : public Component, public Manager<AdsMovieMng> {
public:
    static constexpr uint32_t WATCH_ADS_INTERVAL_SECONDS = 30;

    // When the player last earned a reward; the minimum date-time in every new run.
    DateTime LastWatchAdsTime = DateTime::MinValue();

    void OnCreate() override;

    // True when a banner is showing or has been asked for; the size is not used.
    bool ShowAdaptiveBannerAd(AdPosition position, OptionalAdSize size = std::nullopt);
    // True when more than the watch interval has passed since `lastTime`.
    bool CheckWatchAdsElapsedTime(DateTime lastTime) const;
    // Stores the time of the last reward.
    void SaveData(DateTime time);
};
