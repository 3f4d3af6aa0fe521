/*
 * Answers a round's requests by passing them to the managers of the surrounding game. Most calls
 * look their manager up afresh and do nothing, or give an empty answer, when it is not there, so a
 * round can also run without a home screen, dialogs or ads, as in a replay. The rank of the day
 * takes several calls: ask whether it can be fetched, run the task, then read the result.
 */
#include "app/game_round_host.h"

#include "ads/ad_network_mng.h"
#include "ads/ads_movie_mng.h"
#include "audio/common_setting.h"
#include "core/params.h"
#include "core/player_identity.h"
#include "gameplay/replay_files.h"
#include "gameplay/round_host.h"
#include "menu/menu_display_mng.h"
#include "online/check_utility.h"
#include "online/request_data_mng.h"
#include "platform/services/vibration_mng.h"
#include "ui/dialog_mng.h"

namespace {

class GameRoundHost final : public RoundHost {
public:
    void ShowBanner() override {
        if (AdsMovieMng* ads = AdsMovieMng::Instance.get()) ads->ShowAdaptiveBannerAd(AdPosition::Top);
    }
    // Without an ad manager the answer is false: no banner was tried, so none failed.
    bool BannerFailed() const override {
        const AdNetworkMng* ads = AdNetworkMng::Instance.get();
        return ads && ads->IsFalidLoadBanner();
    }
    void SetBannerFailed(bool failed) override {
        if (AdNetworkMng* ads = AdNetworkMng::Instance.get()) ads->SetIsFalidLoadBanner(failed);
    }
    void DestroyBanner() override {
        if (AdNetworkMng* ads = AdNetworkMng::Instance.get()) ads->DestroyBannerAd();
    }

    std::optional<Consts::FruitsType> Avatar() const override {
        const MenuDisplayMng* menu = MenuDisplayMng::Instance.get();
        if (!menu) return std::nullopt;
        return menu->SelectedAvatar();
    }
    void Retry() override {
        MenuDisplayMng* menu = MenuDisplayMng::Instance.get();
        if (!menu) return;
        // The home object is switched on first, because the retry is then started on it.
        menu->gameObject().SetActive(true);
        menu->RetrySingleModeGame();
    }

    void ShowRoundEnd(uint32_t score, std::shared_ptr<const std::vector<uint8_t>> replay) override {
        if (DialogMng* dialogs = DialogMng::Instance.get())
            dialogs->GoTo(Consts::DialogType::GameEnd, GameEndDialogParam{.score = score, .replay = replay});
    }
    void ShowPause() override {
        if (DialogMng* dialogs = DialogMng::Instance.get()) dialogs->GoTo(Consts::DialogType::Pause);
    }

    // Offline, before the first scored round and until the answer, there is none.
    bool CanFetchTodayRank() const override {
        // An identity of 0 means that the player has none yet.
        return RequestDataMng::Instance.get() && CheckUtility::CheckNetworkConnect() &&
               PlayerIdentity::Held() != 0;
    }
    // Call this only after CanFetchTodayRank has answered true: the manager is used here without a
    // check.
    Task FetchTodayRank() override { return RequestDataMng::Instance.get()->GetTodayRank(); }
    std::optional<uint32_t> TodayRank() const override {
        const RequestDataMng* rdm = RequestDataMng::Instance.get();
        if (!rdm || !rdm->RequetResultFlags().isSuccess_GetTodayRank) return std::nullopt;
        const RankToday& today = rdm->TodayRank();
        // A successful answer can still hold no entry of the player's own; the rank in it is then
        // not passed on.
        if (today.todayMyDataCnt == 0) return std::nullopt;
        return today.myRank;
    }

    void KeepReplay(const std::vector<uint8_t>& file, bool newBest) override {
        ReplayFiles::Keep(file, newBest);
    }
    void Vibrate(int64_t milliseconds) override {
        if (CommonSetting::IsVibrationOn()) VibrationMng::Vibrate(milliseconds);
    }
};

}  // namespace

void UseGameRoundHost() {
    // Static, so the pointer handed to RoundHost stays valid after this function returns, and a
    // repeated call sets the same host again.
    static GameRoundHost host;
    RoundHost::Set(&host);
}
