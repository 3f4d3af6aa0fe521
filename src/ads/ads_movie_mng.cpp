#include "ads/ads_movie_mng.h"

void AdsMovieMng::OnCreate() {
    RegisterInstance(this);
}

// Pacing and the ad network land later; until then no banner is requested.
bool AdsMovieMng::ShowAdaptiveBannerAd(AdPosition, OptionalAdSize) {
    return false;
}
