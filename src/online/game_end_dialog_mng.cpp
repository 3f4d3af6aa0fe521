#include "online/game_end_dialog_mng.h"

#include <algorithm>
#include <string>

#include "ads/ad_network_mng.h"
#include "ads/ads_movie_mng.h"
#include "audio/bgm_manager.h"
#include "audio/se_manager.h"
#include "core/common_data_mng.h"
#include "gameplay/object_2d_mng.h"
#include "gameplay/stage_display_mng.h"
#include "menu/menu_display_mng.h"
#include "platform/scene/log.h"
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
    StartTask(SaveRecordAndGetResultInfo());

    // With an interstitial the music and the sound wait for it to close.
    if (AdNetworkMng* network = AdNetworkMng::Instance.get())
        network->InterstitialAction = InterstitialActionCallBack;
    AdsMovieMng* ads = AdsMovieMng::Instance.get();
    if (!ads || !ads->ShowInterstitialAd()) {
        if (ads) ads->ShowAdaptiveBannerAd(AdPosition::Top);
        if (SEManager* se = SEManager::Instance.get()) se->Play(Consts::SE_GAME_CLEAR);
    }

    if (Object2DMng* field = Object2DMng::Instance.get()) field->ParticleGameClear();

    HookUpButton(closeCustomButton.get(), &GameEndDialogMng::OnClickCloseButton);
    HookUpButton(retryButton.get(), &GameEndDialogMng::OnClickRetryButton);
    HookUpButton(homeButton.get(), &GameEndDialogMng::OnClickHomeButton);

    if (Text* label = textNowScore.get()) label->text = std::to_string(param.score);
    SetMyScoreRecord();
}

// Sending the record, and adopting the id the server hands out, come with the
// ranking client; the best score shown is the one the stage has already raised.
Task GameEndDialogMng::SaveRecordAndGetResultInfo() {
    Text* label = textPersonalRecordScore.get();
    if (label) label->text = NO_SCORE_TEXT;
    if (param.score == 0) co_return;
    const CommonDataMng* data = CommonDataMng::Instance.get();
    if (label && data) label->text = std::to_string(data->bestScore);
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
    OnClose(canvasGroup.get());
}

void GameEndDialogMng::OnClickHomeButton() {
    if (IsClosing() || IsClosed()) return;
    onClickCloseCallback = OnClickHomeButtonCallBack;
    OnClose(canvasGroup.get());
}

void GameEndDialogMng::OnClickCloseButton() {
    if (IsClosing() || IsClosed()) return;
    // Set before the close starts: a dialog without its panel closes at once
    // and would otherwise run no callback.
    onClickCloseCallback = OnClickCloseCallBack;
    OnClose(canvasGroup.get());
}

void GameEndDialogMng::InterstitialActionCallBack() {
    if (BGMManager* bgm = BGMManager::Instance.get()) bgm->Play(Consts::BGM_MENU);
    if (SEManager* se = SEManager::Instance.get()) se->Play(Consts::SE_GAME_CLEAR);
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
