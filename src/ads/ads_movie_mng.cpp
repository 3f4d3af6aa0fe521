/*
 * Gates the ads by elapsed time and carries out what goes with showing them. The interstitial,
 * banner and app-open times share one AdsInfo record in CommonDataMng: a change copies the record,
 * stamps one field, sets it back and then saves it, in that order, since the save reads from the
 * manager. Banner and app-open requests go to AdNetworkMng with a callback set just before. The
 * time of the last reward is kept apart, as text under its own save key.
 */
#include "ads/ads_movie_mng.h"

#include "ads/ad_network_mng.h"
#include "audio/bgm_manager.h"
#include "audio/se_manager.h"
#include "core/common_data_mng.h"
#include "core/consts.h"
#include "core/save_mng.h"
#include "platform/scene/log.h"

namespace {

// The difference is taken in ticks before it is divided as a double, which keeps the fractions of
// a second.
double SecondsSince(DateTime then) {
    return double(DateTime::Now().ticks - then.ticks) / double(DateTime::TICKS_PER_SECOND);
}

void SaveAdsInfo(const CommonDataMng& data) {
    SaveMng::SaveClass(Consts::SAVE_ADS_INFO, data.AdsInfo_());
}

}  // namespace

void AdsMovieMng::OnCreate() {
    RegisterInstance(this);
}

bool AdsMovieMng::InterstitialDue() const {
    const CommonDataMng* data = CommonDataMng::Instance.get();
    if (!data || !AdNetworkMng::Instance.get()) return false;
    double elapsed = SecondsSince(data->AdsInfo_().lastInterstitialTime);
    // Both conditions must hold: with the default 120 seconds, 2 finished rounds and 120 seconds
    // are enough, while 1 round or 119 seconds are not.
    return data->ClearStageNum() > 1 && elapsed >= ADS_INTERSTITIAL_INTERVAL_TIME;
}

bool AdsMovieMng::ShowInterstitialAd() {
    if (!InterstitialDue()) return false;
    CommonDataMng* data = CommonDataMng::Instance.get();
    AdNetworkMng* network = AdNetworkMng::Instance.get();

    AdsInfo info = data->AdsInfo_();
    // Stamped and saved before the ad is asked for, so the interval runs from the request,
    // whatever comes of it.
    info.lastInterstitialTime = DateTime::Now();
    data->SetAdsInfo_(info);
    SaveAdsInfo(*data);
    if (BGMManager* bgm = BGMManager::Instance.get()) bgm->Stop();
    if (SEManager* se = SEManager::Instance.get()) se->Stop();
    // OnApplicationPause consults this target when the game comes back, so the mark is set before
    // the ad is requested.
    data->notAppOpendTarget.isExecutedInterstitial = true;
    network->ShowInterstitialAd();
    data->SetClearStageNum(0);
    return true;
}

bool AdsMovieMng::ShowAdaptiveBannerAd(AdPosition position, OptionalAdSize) {
    AdNetworkMng* network = AdNetworkMng::Instance.get();
    CommonDataMng* data = CommonDataMng::Instance.get();
    if (!network || !data) return false;
    // A live banner counts as success before the interval is looked at, so no second one is loaded
    // over it.
    if (auto banner = network->BannerView(); banner && !banner->IsDestroyed()) return true;
    if (SecondsSince(data->AdsInfo_().lastBannerTime) < ADS_BANNER_INTERVAL_TIME) return false;
    network->AdaptiveBannerAction = [this] { AdaptiveBannerCallBack(); };
    network->LoadAdaptiveBannerAd(position, std::nullopt);
    return true;
}

void AdsMovieMng::AdaptiveBannerCallBack() {
    Debug::Log("AdaptiveBannerCallBack start");
    if (CommonDataMng* data = CommonDataMng::Instance.get()) {
        AdsInfo info = data->AdsInfo_();
        info.lastBannerTime = DateTime::Now();
        data->SetAdsInfo_(info);
        SaveAdsInfo(*data);
    }
    if (AdNetworkMng* network = AdNetworkMng::Instance.get()) network->DestroyBannerAd();
}

void AdsMovieMng::OnApplicationPause(bool pauseStatus) {
    Debug::Log("AdsMovieMng OnApplicationPause 10");
    if (pauseStatus) return;
    CommonDataMng* data = CommonDataMng::Instance.get();
    AdNetworkMng* network = AdNetworkMng::Instance.get();
    if (!data || !network) return;
    if (data->notAppOpendTarget.IsNotDispAppOpenAds()) {
        Debug::Log("AdsMovieMng OnApplicationPause 20");
        data->notAppOpendTarget.ResetParam();
        return;
    }
    Debug::Log("AdsMovieMng OnApplicationPause 30");
    double elapsed = SecondsSince(data->AdsInfo_().lastAppOpendTime);
    // Too soon, say 20 seconds after the last one with the default 30: the banner goes, no ad is
    // asked for, and the old stamp stays, so the wait is not lengthened.
    if (elapsed < ADS_APP_OPENDE_INTERVAL_TIME) {
        Debug::Log("OnApplicationPause DestroyBannerAd 1");
        network->DestroyBannerAd();
        return;
    }
    AdsInfo info = data->AdsInfo_();
    info.lastAppOpendTime = DateTime::Now();
    data->SetAdsInfo_(info);
    SaveAdsInfo(*data);
    network->AppOpenedAction = [this] { AppOpenedCallBack(); };
    network->ShowAppOpenAd();
}

void AdsMovieMng::AppOpenedCallBack() {
    if (BGMManager* bgm = BGMManager::Instance.get()) bgm->Play(Consts::BGM_MENU);
    Debug::Log("OnApplicationPause DestroyBannerAd 1");
    if (AdNetworkMng* network = AdNetworkMng::Instance.get()) network->DestroyBannerAd();
}

bool AdsMovieMng::CheckWatchAdsElapsedTime(DateTime lastTime) const {
    return SecondsSince(lastTime) > double(WATCH_ADS_INTERVAL_SECONDS);
}

void AdsMovieMng::SaveData(DateTime time) {
    SaveMng::Save(Consts::SAVE_LAST_WATCH_ADS_TIME, GetTimeToString(time));
}

void AdsMovieMng::LoadData() {
    std::string text = SaveMng::Load(Consts::SAVE_LAST_WATCH_ADS_TIME, "");
    DateTime parsed;
    if (text.empty()) {
        // With no saved time the earliest one stands in, so CheckWatchAdsElapsedTime lets the
        // first reward through without a wait.
        LastWatchAdsTime = DateTime::MinValue();
    } else if (DateTime::TryParse(text, parsed)) {
        LastWatchAdsTime = parsed;
    } else {
        Debug::Log("AdsMovieMng LoadData: unreadable time \"" + text + "\"");
        LastWatchAdsTime = DateTime::MinValue();
    }
}
