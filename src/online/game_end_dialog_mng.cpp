#include "online/game_end_dialog_mng.h"

#include <algorithm>
#include <string>

#include "ads/ad_network_mng.h"
#include "ads/ads_movie_mng.h"
#include "audio/bgm_manager.h"
#include "audio/se_manager.h"
#include "core/common_data_mng.h"
#include "core/save_mng.h"
#include "gameplay/object_2d_mng.h"
#include "gameplay/stage_display_mng.h"
#include "menu/menu_display_mng.h"
#include "online/check_utility.h"
#include "online/request_data_mng.h"
#include "platform/scene/log.h"
#include "platform/tween/tween.h"
#include "ui/display_mng.h"

namespace {
void DestroyBanner() {
    if (AdNetworkMng* ads = AdNetworkMng::Instance.get()) ads->DestroyBannerAd();
}
}  // namespace

bool GameEndDialogMng::SetDialogParam(const std::any& p) {
    const auto* inputParam = std::any_cast<GameEndDialogParam>(&p);
    if (!inputParam) return false;
    SetParameter(*inputParam);
    return true;
}

void GameEndDialogMng::InitDialog() {
    Debug::Log("GameEndDialogMng InitDialog start");
    Open();
    StartTask(SaveRecordAndGetResultInfo());

    // With an interstitial the music and the sound wait for it to close.
    if (AdNetworkMng* network = AdNetworkMng::Instance.get())
        network->InterstitialAction = InterstitialActionCallBack;
    AdsMovieMng* ads = AdsMovieMng::Instance.get();
    if (!ads || !ads->ShowInterstitialAd()) {
        if (ads) ads->ShowAdaptiveBannerAd(AdPosition::Top);
        if (SEManager* se = SEManager::Instance.get()) se->Play(Consts::SE_GAME_CLEAR);
    }

    StartTask(GetTodayRank());
    if (Object2DMng* field = Object2DMng::Instance.get()) field->ParticleGameClear();

    HookUpButton(closeCustomButton.get(), &GameEndDialogMng::OnClickCloseButton);
    HookUpButton(retryButton.get(), &GameEndDialogMng::OnClickRetryButton);
    HookUpButton(homeButton.get(), &GameEndDialogMng::OnClickHomeButton);
    HookUpButton(snsButton.get(), &GameEndDialogMng::OnClickShareSnsButton);

    if (Text* label = textNowScore.get()) label->text = std::to_string(param.score);
    SetMyScoreRecord();
    ShowNewBest();
}

void GameEndDialogMng::Open() {
    CanvasGroup* group = canvasGroup.get();
    if (!group) return;
    group->alpha = 0;
    group->gameObject().transform.SetLocalScale(Vector3::One() * OPEN_SCALE);
    _openFade = Tweens::Fade(group, 1, OPEN_TIME).SetUnscaled();
    _openScale = Tweens::ScaleTo(&group->gameObject(), 1, OPEN_TIME).SetEase(Ease::OutBack).SetUnscaled();
}

// A way out taken while the panel still opens starts its close from the full panel.
void GameEndDialogMng::EndOpening() {
    _openFade.Kill(true);
    _openScale.Kill(true);
}

// A round that beat the earlier best gets its own beat: the crown appears and
// the best row pulses, on real time so it runs whatever the game's time scale.
void GameEndDialogMng::ShowNewBest() {
    const StageDisplayMng* stage = StageDisplayMng::Instance.get();
    if (!stage || param.score <= stage->BestBeforeRound()) return;
    Debug::Log("GameEndDialogMng new best " + std::to_string(param.score));
    if (Image* crown = newBestCrown.get()) {
        crown->gameObject().SetActive(true);
        if (GameObject* row = crown->gameObject().parent())
            Tweens::ScaleTo(row, 1.12f, 0.18f)
                .SetEase(Ease::InOutSine)
                .SetLoops(4, LoopType::Yoyo)
                .SetUnscaled();
    }
    if (SEManager* se = SEManager::Instance.get()) se->Play(Consts::SE_NEW_BEST);
}

bool GameEndDialogMng::CheckNetwork() const {
    return CheckUtility::CheckNetworkConnect();
}

Task GameEndDialogMng::SaveRecordAndGetResultInfo() {
    if (Text* label = textPersonalRecordScore.get()) label->text = NO_SCORE_TEXT;
    RequestDataMng* rdm = RequestDataMng::Instance.get();
    if (param.score == 0 || !CheckNetwork() || !rdm) co_return;
    co_await StartTask(rdm->SaveRecord(param.score, param.replay));
    Debug::Log("SaveRecordAndGetResultInfo 1");
    CommonDataMng* data = CommonDataMng::Instance.get();
    rdm = RequestDataMng::Instance.get();
    if (!data || !rdm) co_return;
    // The save's flag is not consulted: after a failure this adopts 0, which holds no id.
    if (data->User_Id() == 0) {
        Debug::Log("SaveRecordAndGetResultInfo 2");
        data->SetUserId(rdm->User_id());
        SaveMng::Save(Consts::SAVE_USER_ID, rdm->User_id());
        rdm->KeepSecretOf(data->User_Id());
    }
    if (Text* label = textPersonalRecordScore.get()) label->text = std::to_string(data->bestScore);
}

Task GameEndDialogMng::GetTodayRank() {
    RequestDataMng* rdm = RequestDataMng::Instance.get();
    const CommonDataMng* data = CommonDataMng::Instance.get();
    if (!CheckNetwork() || !rdm) co_return;
    Debug::Log("[GetTodayRank]CommonDataMng.Instance.User_Id" + std::to_string(data ? data->User_Id() : 0));
    co_await StartTask(rdm->GetTodayRank());
    rdm = RequestDataMng::Instance.get();
    if (!rdm) co_return;
    if (rdm->RequetResultFlags().isSuccess_GetTodayRank) {
        const RankToday& today = rdm->TodayRank();
        if (today.todayMyDataCnt != 0) {
            _shownRank = today.myRank;
            std::string caption = textTranslationRank ? textTranslationRank->text : "";
            if (Text* label = textScoreRank.get()) label->text = std::to_string(today.myRank) + caption;
        }
    } else {
        Debug::Log("GetTodayRank is failed.");
    }
}

void GameEndDialogMng::SetMyScoreRecord() {
    const CommonDataMng* data = CommonDataMng::Instance.get();
    if (!data) return;
    auto list = data->GetScoresLastToday();  // highest first, this round included
    Debug::Log("[SetMyScoreRecord] list.Count: " + std::to_string(list.size()));
    // Labels without an entry keep their layout text.
    Ref<Text>* labels[] = {&textScoreRank1, &textScoreRank2, &textScoreRank3};
    for (size_t i = 0; i < std::min(list.size(), std::size(labels)); ++i)
        if (Text* label = labels[i]->get()) label->text = std::to_string(list[i].second.second);
}

// The first of retry, home and close wins: a later tap while the panel
// shrinks would swap the callback that runs at its end.
void GameEndDialogMng::OnClickRetryButton() {
    if (IsClosing() || IsClosed()) return;
    onClickCloseCallback = OnClickRetryButtonCallBack;
    EndOpening();
    OnClose(canvasGroup.get());
}

void GameEndDialogMng::OnClickHomeButton() {
    if (IsClosing() || IsClosed()) return;
    onClickCloseCallback = OnClickHomeButtonCallBack;
    EndOpening();
    OnClose(canvasGroup.get());
}

void GameEndDialogMng::OnClickCloseButton() {
    if (IsClosing() || IsClosed()) return;
    // Set before the close starts: a dialog without its panel closes at once
    // and would otherwise run no callback.
    onClickCloseCallback = OnClickCloseCallBack;
    EndOpening();
    OnClose(canvasGroup.get());
}

void GameEndDialogMng::InterstitialActionCallBack() {
    if (BGMManager* bgm = BGMManager::Instance.get()) bgm->Play(Consts::BGM_MENU);
    if (SEManager* se = SEManager::Instance.get()) se->Play(Consts::SE_GAME_CLEAR);
}

// The dialog stays open while the share sheet works.
void GameEndDialogMng::OnClickShareSnsButton() {
    if (IsClosing() || IsClosed()) return;
    if (ShareController* share = shareController.get()) share->Share();
}

void GameEndDialogMng::OnClickRetryButtonCallBack() {
    DestroyBanner();
    if (StageDisplayMng* stage = StageDisplayMng::Instance.get()) stage->Retry();
}

void GameEndDialogMng::OnClickHomeButtonCallBack() {
    if (MenuDisplayMng* menu = MenuDisplayMng::Instance.get()) menu->ReturnFromStage();
    DestroyBanner();
}

// The play field is left as it is: the home screen hides it and the next
// round's set-up resets it.
void GameEndDialogMng::OnClickCloseCallBack() {
    if (StageDisplayMng* stage = StageDisplayMng::Instance.get()) ::Destroy(&stage->gameObject());
    DestroyBanner();
    if (DisplayMng* display = DisplayMng::Instance.get()) display->GoTo(Consts::DisplayType::Menu);
}
