#include "ads/ads_movie_mng.h"

#include "core/consts.h"
#include "core/save_mng.h"

void AdsMovieMng::OnCreate() {
    RegisterInstance(this);
}

// Pacing and the ad network land later; until then no banner is requested.
bool AdsMovieMng::ShowAdaptiveBannerAd(AdPosition, OptionalAdSize) {
    return false;
}

bool AdsMovieMng::CheckWatchAdsElapsedTime(DateTime lastTime) const {
    double seconds = double(DateTime::Now().ticks - lastTime.ticks) / double(DateTime::TICKS_PER_SECOND);
    return seconds > double(WATCH_ADS_INTERVAL_SECONDS);
}

void AdsMovieMng::SaveData(DateTime time) {
    SaveMng::Save(Consts::SAVE_LAST_WATCH_ADS_TIME, time.ToString());
}
