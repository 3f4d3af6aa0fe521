#pragma once
// When advertisements may appear: an interstitial at most every second
// finished round and every ADS_INTERSTITIAL_INTERVAL_TIME seconds, no banner
// for ADS_BANNER_INTERVAL_TIME seconds after a banner click, an app-open ad on
// the return to the game at most every ADS_APP_OPENDE_INTERVAL_TIME seconds
// and never when the game itself sent the player away or before any round.
// Also the time of the last earned reward, which gates the home screen's
// reward button.

#include <cstdint>
#include <string>
#include <string_view>

#include "ads/ad_types.h"
#include "core/manager.h"
#include "platform/scene/datetime.h"
#include "platform/scene/scene.h"

class AdsMovieMng : public Component, public Manager<AdsMovieMng> {
public:
    static constexpr std::string_view dateFormat = "yyyy/MM/dd HH:mm:ss";  // DateTime::ToString's form
    static constexpr uint32_t WATCH_ADS_COIN_NUM = 500;

    // Scene values, seconds.
    uint32_t WATCH_ADS_INTERVAL_SECONDS = 30;
    float ADS_INTERSTITIAL_INTERVAL_TIME = 120;
    float ADS_BANNER_INTERVAL_TIME = 60;
    float ADS_APP_OPENDE_INTERVAL_TIME = 30;

    // When the player last earned a reward; read back only by LoadData.
    static inline DateTime LastWatchAdsTime = DateTime::MinValue();

    void OnCreate() override;
    void OnApplicationPause(bool pauseStatus) override;

    // True: an interstitial was asked for and the sounds stopped (wait for
    // AdNetworkMng::InterstitialAction). False: nothing happened.
    bool ShowInterstitialAd();
    // Whether ShowInterstitialAd would show one now (rounds and time since the last).
    bool InterstitialDue() const;
    // True when a banner shows or has been asked for; false during the pause
    // after a banner click. The size is not used.
    bool ShowAdaptiveBannerAd(AdPosition position, OptionalAdSize size = std::nullopt);
    // More than WATCH_ADS_INTERVAL_SECONDS since `lastTime`.
    bool CheckWatchAdsElapsedTime(DateTime lastTime) const;
    void SaveData(DateTime time);
    void LoadData();
    std::string GetTimeToString(DateTime time) const { return time.ToString(); }

    void AdaptiveBannerCallBack();
    void AppOpenedCallBack();
};
