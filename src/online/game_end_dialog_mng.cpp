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
#include "online/check_utility.h"
#include "online/rank_caption.h"
#include "online/request_data_mng.h"
#include "platform/render/render.h"
#include "platform/scene/log.h"
#include "platform/scene/time.h"
#include "platform/tween/tween.h"
#include "ui/display_mng.h"
#include "ui/input_guard.h"
#include "ui/ui_builder.h"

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
    if (ads && ads->InterstitialDue())
        StartTask(ShowInterstitialWhenSeen());
    else
        ShowBannerAndSound();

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

void GameEndDialogMng::ShowBannerAndSound() {
    if (AdsMovieMng* ads = AdsMovieMng::Instance.get()) ads->ShowAdaptiveBannerAd(AdPosition::Top);
    if (SEManager* se = SEManager::Instance.get()) se->Play(Consts::SE_GAME_CLEAR);
}

// The result is read first; a way out taken before then shows no interstitial.
Task GameEndDialogMng::ShowInterstitialWhenSeen() {
    double due = Time::realtimeSinceStartup() + INTERSTITIAL_DELAY;
    while (Time::realtimeSinceStartup() < due) co_await NextFrame();
    AdsMovieMng* ads = AdsMovieMng::Instance.get();
    if (!ads || !ads->ShowInterstitialAd()) ShowBannerAndSound();
}

void GameEndDialogMng::Open() {
    // Over the dialog and its overlay, whose own tap would only click.
    GameObject* overlay = gameObject().parent();
    InputGuard::Cover(overlay ? *overlay : gameObject(), INPUT_GUARD_TIME);
    CanvasGroup* group = canvasGroup.get();
    if (!group) return;
    group->alpha = 0;
    group->gameObject().transform.SetLocalScale(Vector3::One() * OPEN_SCALE);
    RaiseEndingRing();
    Ref<GameEndDialogMng> self(this);
    _openFade = Tweens::Fade(group, 1, OPEN_TIME).SetUnscaled().OnComplete([self] {
        if (GameEndDialogMng* d = self.get(); d && d->_ringAbove) ::Destroy(&d->_ringAbove->gameObject());
    });
    _openScale = Tweens::ScaleTo(&group->gameObject(), 1, OPEN_TIME).SetEase(Ease::OutBack).SetUnscaled();
}

// A way out taken while the panel still opens starts its close from the full panel.
void GameEndDialogMng::EndOpening() {
    _openFade.Kill(true);
    _openScale.Kill(true);
}

// The ring on the piece that ended the round, drawn again above the dim
// (and the fading panel) until the panel is opaque: the player sees why the
// round ended.
void GameEndDialogMng::RaiseEndingRing() {
    const StageDisplayMng* stage = StageDisplayMng::Instance.get();
    GameObject* ring = stage ? stage->EndingHighlight() : nullptr;
    const auto* drawn = ring ? ring->GetComponent<SpriteRenderer>() : nullptr;
    if (!drawn) return;
    auto* copy = UiBuild::Rect(gameObject(), ENDING_RING, {1, 1})->gameObject().AddComponent<Image>();
    copy->sprite = drawn->sprite;
    copy->color = drawn->color;
    copy->raycastTarget = false;
    _ringAbove = Ref<Image>(copy);
    FollowEndingRing();
}

// The world ring beats and the camera may move: the copy keeps its place and size.
void GameEndDialogMng::FollowEndingRing() {
    Image* copy = _ringAbove.get();
    const StageDisplayMng* stage = StageDisplayMng::Instance.get();
    GameObject* ring = stage ? stage->EndingHighlight() : nullptr;
    const auto* drawn = ring ? ring->GetComponent<SpriteRenderer>() : nullptr;
    Camera* camera = Camera::main();
    if (!copy || !drawn || !camera) {
        if (copy) copy->gameObject().SetActive(false);
        return;
    }
    Bounds b = drawn->bounds();
    Vector2 low = camera->WorldToScreenPoint(b.min()).xy(), high = camera->WorldToScreenPoint(b.max()).xy();
    RectTransform* rt = copy->rectTransform();
    float scale = copy->rootScale();
    if (scale <= 0) return;
    rt->sizeDelta = (high - low) / scale;
    rt->SetScreenPosition((low + high) * 0.5f);
}

void GameEndDialogMng::LateUpdate() {
    if (_ringAbove) FollowEndingRing();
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
    // Said in words too, in the caption's place beside the crown.
    if (Text* words = textNewBest.get()) {
        words->gameObject().SetActive(true);
        if (Text* caption = textCaptionBest.get()) caption->gameObject().SetActive(false);
    }
    if (SEManager* se = SEManager::Instance.get()) se->Play(Consts::SE_NEW_BEST);
}

bool GameEndDialogMng::CheckNetwork() const {
    return CheckUtility::CheckNetworkConnect();
}

Task GameEndDialogMng::SaveRecordAndGetResultInfo() {
    if (Text* label = textPersonalRecordScore.get()) label->text = NO_SCORE_TEXT;
    RequestDataMng* rdm = RequestDataMng::Instance.get();
    if (param.score == 0) co_return;
    if (!CheckNetwork() || !rdm) {
        // Nothing to wait for: the best is this device's own, as the home screen shows it.
        ShowBestScore();
        co_return;
    }
    co_await StartTask(rdm->SaveRecord(param.score, param.replay));
    Debug::Log("SaveRecordAndGetResultInfo 1");
    CommonDataMng* data = CommonDataMng::Instance.get();
    rdm = RequestDataMng::Instance.get();
    if (!data || !rdm) co_return;
    // The save's flag is not consulted: after a failure this adopts 0, which holds no id.
    if (data->User_Id() == 0) {
        Debug::Log("SaveRecordAndGetResultInfo 2");
        rdm->AdoptId(rdm->User_id());
    }
    ShowBestScore();
}

void GameEndDialogMng::ShowBestScore() {
    const CommonDataMng* data = CommonDataMng::Instance.get();
    if (Text* label = textPersonalRecordScore.get(); label && data)
        label->text = std::to_string(data->bestScore);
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
            if (Text* label = textScoreRank.get()) label->text = RankCaption::Of(today.myRank);
        }
    } else {
        Debug::Log("GetTodayRank is failed.");
    }
}

uint32_t GameEndDialogMng::RoundRank() const {
    const CommonDataMng* data = CommonDataMng::Instance.get();
    if (!data || _shownRank == 0) return 0;
    auto today = data->GetScoresLastToday();  // highest first, this round included
    return !today.empty() && today.front().second.second == param.score ? _shownRank : 0;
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
