/*
 * Runs the home screen: it waits until the screen has been rendered, brings up language, sound,
 * ads and saved data in a fixed order, then wires the buttons and avatars. The buttons lead to a
 * stage, to a dialog, or to a Confirm question whose OK handler carries out the reward or the
 * deletion. Leaving a stage comes back through ReturnFromStage, which reactivates this object and
 * refreshes the score and avatars. Other managers are reached through Instance pointers that may
 * be empty, and stored callbacks hold a Ref to this object, so both are tested at the moment of
 * use.
 */
#include "menu/menu_display_mng.h"

#include "ads/ad_network_mng.h"
#include "ads/ads_movie_mng.h"
#include "audio/bgm_manager.h"
#include "audio/se_manager.h"
#include "core/common_data_mng.h"
#include "core/params.h"
#include "core/player_identity.h"
#include "core/save_mng.h"
#include "gameplay/object_2d_mng.h"
#include "gameplay/stage_display_mng.h"
#include "gameplay/unlock_rules_logic.h"
#include "menu/data_loader.h"
#include "menu/localize_mng.h"
#include "menu/message2_dialog_mng.h"
#include "menu/save_failure_notice.h"
#include "online/request_data_mng.h"
#include "platform/scene/log.h"
#include "platform/services/system_locale.h"
#include "platform/tween/tween.h"
#include "platform/ui/localization.h"
#include "ui/canvas_mng.h"
#include "ui/dialog_mng.h"

namespace {

// Names the confirmations of the home screen, for the player and for tests.
constexpr std::string_view LOCALIZE_KEY_CONFIRM_DELETE_DATA = "ConfirmDeleteData";

// Opens a two-button question whose OK runs `ok` once (with the dialog's object).
void Confirm(std::string_view key, std::function<void(GameObject*)> ok, bool destructive = false) {
    DialogMng* dialogs = DialogMng::Instance.get();
    if (!dialogs) return;
    GameObject* go = dialogs->GoTo(Consts::DialogType::Message2, std::string(key));
    // GoTo may yield no object, or one without this component; in either case nothing is asked and
    // `ok` never runs.
    auto* dialog = go ? go->GetComponent<Message2DialogMng>() : nullptr;
    if (!dialog) return;
    if (destructive) dialog->MarkDestructive();
    // The dialog may be gone by the time of the click, so `ok` runs only with a live object and
    // its callers need no null test of their own.
    dialog->onClickOkCallback = [ref = Ref<GameObject>(go), ok = std::move(ok)] {
        if (GameObject* g = ref.get()) ok(g);
    };
}

}  // namespace

void MenuDisplayMng::OnCreate() {
    RegisterInstance(this);
}

void MenuDisplayMng::Update() {
    ScreenRenderChecker* checker = screenRenderChecker.get();
    // isInit means setup is still due. It is cleared before InitDisplay so that setup runs a
    // single time, though Update keeps being called.
    if (checker && checker->IsRendered() && isInit) {
        isInit = false;
        InitDisplay();
    }
}

void MenuDisplayMng::InitDisplay() {
    // The locale is chosen first, so that whatever is shown during the rest of the setup already
    // uses it.
    SetSystemLanguage();
    if (mainThreadDispatcher) Instantiate(*mainThreadDispatcher);
    // Sound comes up here rather than with the scene, so the first thing
    // heard is the home screen's music in the chosen volume.
    if (SEManager* se = SEManager::Instance.get()) se->Init();
    if (BGMManager* bgm = BGMManager::Instance.get()) {
        bgm->Init();
        bgm->Play(Consts::BGM_MENU);
    }
    if (GameObject* o = displayMng.get()) o->SetActive(true);
    if (GameObject* o = AdsMng.get()) o->SetActive(true);
    if (AdNetworkMng* ads = AdNetworkMng::Instance.get()) ads->Init();
    SaveFailureNotice::Install();
    DataLoader loader;
    // Loading must come before the three setup calls below: they show the best score and the
    // unlocked avatars from the data in memory.
    loader.Load();
    loader.CountLogin();  // once per run: this start-up is a login
    InitDisplayOnce();
    SetButtonEvent();
    InitAvatars();
    if (DisplayMng* display = DisplayMng::Instance.get())
        if (Object2DMng* field = display->Object2dMng()) field->gameObject().SetActive(false);
}

void MenuDisplayMng::InitDisplayOnce() {
    if (CanvasBackMng* back = CanvasBackMng::Instance.get())
        if (GameObject* frame = back->adsFrame.get()) frame->SetActive(false);
    // A loop count of -1 repeats without end, and Yoyo runs each second pass backwards, so the
    // title swells and shrinks without a jump.
    if (GameObject* title = gameTitle.get())
        _titleTween =
            Tweens::ScaleTo(title, TITLE_PULSE_SCALE, TITLE_PULSE_TIME).SetLoops(-1, LoopType::Yoyo);
    if (CustomButton* start = buttonHomeStart.get())
        _startTween = Tweens::ScaleTo(&start->gameObject(), START_PULSE_SCALE, START_PULSE_TIME)
                          .SetLoops(-1, LoopType::Yoyo);
    UpdateBestScoreText();
}

void MenuDisplayMng::SetButtonEvent() {
    HookUp(buttonHomeStart.get(), &MenuDisplayMng::OnClickHomeStart);
    HookUp(buttonDelete.get(), &MenuDisplayMng::OnClickDelete);
    HookUp(buttonSetting.get(), &MenuDisplayMng::OnClickSetting);
    HookUp(buttonRanking.get(), &MenuDisplayMng::OnClickRanking);
    CustomButton* reward = buttonReward.get();
    AdsMovieMng* pacing = AdsMovieMng::Instance.get();
    if (!reward) return;
    // Decided when setup runs: the button gets its handler only if the pacing check on the last
    // watched ad passes. With no AdsMovieMng it is disabled too.
    if (pacing && pacing->CheckWatchAdsElapsedTime(pacing->LastWatchAdsTime))
        HookUp(reward, &MenuDisplayMng::OnClickReward);
    else
        reward->SetEnabled(false);
}

// The member pointer lets one helper serve all the buttons, and a button missing from the layout
// is skipped.
void MenuDisplayMng::HookUp(CustomButton* button, void (MenuDisplayMng::*handler)()) {
    if (!button) return;
    button->onPointerClickCallback = [self = Ref<MenuDisplayMng>(this), handler] {
        if (MenuDisplayMng* m = self.get()) (m->*handler)();
    };
}

// Serves both the return from a stage and the closing of the language dialog. Before setup has
// run, avatars are left alone, since InitDisplay will prepare them after loading.
void MenuDisplayMng::InitHomeDisplayUpdate() {
    if (CanvasBackMng* back = CanvasBackMng::Instance.get())
        if (GameObject* box = back->box.get()) box->SetActive(false);
    UpdateBestScoreText();
    if (Object2DMng* field = Object2DMng::Instance.get()) {
        field->InActiveObject();
        // The walls and a finished round's pile stay out of the home screen.
        field->gameObject().SetActive(false);
    }
    // A round may have unlocked kinds.
    if (!isInit) InitAvatars();
}

void MenuDisplayMng::UpdateBestScoreText() {
    const CommonDataMng* data = CommonDataMng::Instance.get();
    if (Text* text = textBestScore.get()) text->text = std::to_string(data ? data->bestScore : 0);
}

void MenuDisplayMng::OnClickHomeStart() {
    // A stage left this frame (quit from the pause dialog) is removed at its
    // end; a new one made before then would find it still registered. The
    // same goes for a second press in the frame that started one.
    StageDisplayMng* old = StageDisplayMng::Instance.get();
    // Pressing Start right after quitting therefore does nothing in that frame; a press in a later
    // frame finds the old stage gone.
    if (old && old->gameObject().isPendingDestroy()) return;
    // A registered stage together with an inactive home screen means that a start has already
    // happened. This relies on the SetActive(false) at the end of this method.
    if (old && !gameObject().activeSelf()) return;
    if (DisplayMng* display = DisplayMng::Instance.get())
        display->GoTo(Consts::DisplayType::SingelStage, StageDisplayParam{Consts::StandSize::Normal});
    gameObject().SetActive(false);
}

void MenuDisplayMng::ReturnFromStage() {
    if (StageDisplayMng* stage = StageDisplayMng::Instance.get()) {
        // Reset while the stage is still whole; Destroy only marks it for removal at the end of
        // the frame.
        stage->ResetParameter();
        Destroy(&stage->gameObject());
    }
    // Also lets OnClickHomeStart work again, as it refuses to start while a stage is registered
    // and this object is inactive.
    gameObject().SetActive(true);
    InitHomeDisplayUpdate();
    if (Object2DMng* field = Object2DMng::Instance.get()) field->ResetParam();
}

void MenuDisplayMng::RetrySingleModeGame() {
    // Removal has to be immediate. With Destroy the old stage would still be pending, and
    // OnClickHomeStart would return at its first check without starting a round.
    if (StageDisplayMng* stage = StageDisplayMng::Instance.get()) DestroyImmediate(&stage->gameObject());
    OnClickHomeStart();
}

// ---------------------------------------------------------------- reward

void MenuDisplayMng::OnClickReward() {
    CommonDataMng* data = CommonDataMng::Instance.get();
    DialogMng* dialogs = DialogMng::Instance.get();
    if (!data || !dialogs) return;
    // An earlier reward must be used up before another is offered: with 2 plays left the player
    // gets a message, with 0 the question about watching.
    if (data->fruitsNumInfo.restPlayNum >= 1) {
        dialogs->GoTo(Consts::DialogType::Message, std::string(Consts::LOCALIZE_KEY_NOT_REWARD_MESSAGE));
        return;
    }
    Confirm(Consts::LOCALIZE_KEY_CONFIRM_WATCH_MOVIE, [self = Ref<MenuDisplayMng>(this)](GameObject* go) {
        if (MenuDisplayMng* m = self.get()) m->OnClickRewardOkCallBack(go);
    });
}

void MenuDisplayMng::OnClickRewardOkCallBack(GameObject* go) {
    if (BGMManager* bgm = BGMManager::Instance.get()) bgm->Stop();
    // Closed without animation, so the question is out of the way before the ad is shown.
    if (auto* dialog = go ? go->GetComponent<AbstractDialog>() : nullptr) dialog->OnCloseNoAnimation();
    // Set before the ad starts, so the flag already holds while the ad is on screen.
    if (CommonDataMng* data = CommonDataMng::Instance.get()) data->notAppOpendTarget.isExecutedReward = true;
    AdNetworkMng* ads = AdNetworkMng::Instance.get();
    if (!ads) return;
    // Must be assigned before ShowRewardAd, so that the reward handler is in place however soon
    // the ad reports back.
    ads->RewardAction = [self = Ref<MenuDisplayMng>(this)] {
        if (MenuDisplayMng* m = self.get()) m->RewardCallBack();
    };
    ads->ShowRewardAd();
}

void MenuDisplayMng::RewardCallBack() {
    Debug::Log("RewardCallBack start");
    if (CommonDataMng* data = CommonDataMng::Instance.get()) {
        // The count is set to the full amount, not added to what is left, and saved at once so
        // that the reward survives a restart.
        data->fruitsNumInfo.restPlayNum = Consts::ADS_BLOCK_CHANGE_PLAY_NUM;
        SaveMng::SaveClass(Consts::SAVE_CHANGE_BLOCK_NUM_INFO, data->fruitsNumInfo);
    }
    if (AdsMovieMng* pacing = AdsMovieMng::Instance.get()) {
        // The same time is kept in memory and saved, since the pacing check in SetButtonEvent
        // reads it to decide whether the button is offered.
        pacing->LastWatchAdsTime = DateTime::Now();
        pacing->SaveData(pacing->LastWatchAdsTime);
    }
    // Resumes the music that OnClickRewardOkCallBack stopped.
    if (BGMManager* bgm = BGMManager::Instance.get()) bgm->Play(Consts::BGM_MENU);
}

// ---------------------------------------------------------------- other buttons

void MenuDisplayMng::OnClickSetting() {
    if (DialogMng* dialogs = DialogMng::Instance.get()) dialogs->GoTo(Consts::DialogType::Setting);
}

void MenuDisplayMng::OnClickRanking() {
    if (DialogMng* dialogs = DialogMng::Instance.get()) dialogs->GoTo(Consts::DialogType::Ranking);
}

// One stray tap must not wipe every record: the player confirms first.
void MenuDisplayMng::OnClickDelete() {
    Confirm(
        LOCALIZE_KEY_CONFIRM_DELETE_DATA,
        [self = Ref<MenuDisplayMng>(this)](GameObject* go) {
            // The question is closed before the wipe, which then refreshes the screen beneath it.
            if (auto* dialog = go->GetComponent<AbstractDialog>()) dialog->OnCloseNoAnimation();
            if (MenuDisplayMng* m = self.get()) m->OnClickDateDelete();
        },
        true);
}

void MenuDisplayMng::OnClickDateDelete() {
    // This clears what is stored, while the managers still hold the old values in memory; the
    // Load() below brings them in line. CountLogin is not repeated, because a wipe is not a new
    // start-up.
    SaveMng::DeleteAll();
    // The id goes with its secret: the next scored round registers a new player.
    PlayerIdentity::Forget();
    if (RequestDataMng* rdm = RequestDataMng::Instance.get()) rdm->ForgetAnswers();
    DataLoader loader;
    loader.Load();
    // The screen shows what is now kept, not the records just deleted.
    UpdateBestScoreText();
    // With the saved choice gone, SelectedAvatar falls back to the first unlocked kind, and the
    // locks are drawn afresh.
    InitAvatars();
}

// ---------------------------------------------------------------- language

std::string MenuDisplayMng::DefaultLanguageFor(const std::string& device) {
    // Only an exact match with one of these four is kept. A device set to French starts in
    // English, even though French can be picked in the language dialog.
    for (std::string_view code : {Consts::LANGUAGE_JAPANESE, Consts::LANGUAGE_KOREAN,
                                  Consts::LANGUAGE_CHINESE_SIMPLIFIED, Consts::LANGUAGE_CHINESE_TRADITIONAL})
        if (device == code) return device;
    return std::string(Consts::LANGUAGE_ENGLISH);
}

void MenuDisplayMng::SetSystemLanguage() {
    // A saved choice wins over the device. The default is not saved on this path, so until the
    // player picks a language it is worked out again at each start.
    std::string saved = SaveMng::Load(Consts::SAVE_LANGUAGE, "");
    SetSelectedLocale(saved.empty() ? DefaultLanguageFor(SystemLocale::PreferredLanguage()) : saved);
}

void MenuDisplayMng::SetSelectedLocale(const std::string& lang) {
    // Unlike the method of the same name in LanguageDialogMng, this one does not call
    // SaveMng::Save.
    LocalizeMng::SwitchLanguage(lang);
    if (CommonDataMng* data = CommonDataMng::Instance.get()) data->SetLanguage(lang);
}

// ---------------------------------------------------------------- avatars

Consts::FruitsType MenuDisplayMng::SelectedAvatar() const {
    const CommonDataMng* data = CommonDataMng::Instance.get();
    // Missing data or a kind without an entry counts as locked.
    auto unlocked = [data](Consts::FruitsType t) {
        const bool* u = data ? data->unlockInfo.dinosaurUnlockDic.Find(t) : nullptr;
        return u && *u;
    };
    Consts::FruitsType saved;
    // The order of the tests matters: `saved` has no value until TryParse succeeds. A stored kind
    // that is locked now is passed over as well.
    if (TryParse(SaveMng::Load(Consts::SAVE_SELECTED_AVATAR, ""), saved) && unlocked(saved)) return saved;
    // Takes the lowest enum value that is unlocked. If 0 is locked and 3 and 5 are open, 3 is
    // chosen.
    for (int k = 0; k < Consts::FRUITS_TYPE_COUNT; ++k)
        if (unlocked(Consts::FruitsType(k))) return Consts::FruitsType(k);
    return Consts::FruitsType::Cherry;
}

void MenuDisplayMng::InitAvatars() {
    Consts::FruitsType selected = SelectedAvatar();
    for (const Ref<Avatar>& ref : avatars) {
        Avatar* avatar = ref.get();
        if (!avatar) continue;
        avatar->onClickUnlockCallback = [self = Ref<MenuDisplayMng>(this)](Avatar& a) {
            if (MenuDisplayMng* m = self.get()) m->OnClickUnlockAvatar(a);
        };
        avatar->onClickLockedCallback = [self = Ref<MenuDisplayMng>(this)](Avatar& a) {
            if (MenuDisplayMng* m = self.get()) m->OnClickLockedAvatar(a);
        };
        avatar->Init();
        // Init() is relied on to leave an avatar selected, so those other than the chosen one are
        // flipped back. Calling this again is fine because Init() comes first each time.
        if (avatar->dinosaurType != selected) avatar->ReverseSelectedState();
    }
}

// A short line under the avatars, from the unlock rules, that fades after a moment.
void MenuDisplayMng::OnClickLockedAvatar(const Avatar& avatar) {
    Text* hint = textUnlockHint.get();
    if (!hint) return;
    UnlockRules::Condition how = UnlockRules::HowToUnlock(avatar.dinosaurType);
    std::string_view key = how.by == UnlockRules::Condition::By::Score    ? "UnlockByScore"
                           : how.by == UnlockRules::Condition::By::Rounds ? "UnlockByRounds"
                                                                          : "";
    // No score or round rule applies to this kind, so a hint left from an earlier tap is hidden
    // instead of staying under the wrong avatar.
    if (key.empty()) {
        hint->gameObject().SetActive(false);
        return;
    }
    std::string text = Localization::GetString(Localization::DEFAULT_TABLE, key);
    // Replaces the three characters of the first placeholder: a text such as "Score {0}" with the
    // value 500 becomes "Score 500". A translation without a placeholder is shown as it is.
    if (size_t at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, std::to_string(how.value));
    hint->text = text;
    // An earlier fade may have left the text fully transparent.
    hint->color.a = 1;
    hint->gameObject().SetActive(true);
    // Without this, the fade of an earlier tap would go on and hide the new hint too soon.
    _hintTween.Kill();
    Ref<Text> ref(hint);
    // Unscaled time keeps the delay and the fade running even when the game's time scale is zero.
    _hintTween = Tweens::Fade(hint, 0, 0.4f).SetDelay(UNLOCK_HINT_TIME).SetUnscaled().OnComplete([ref] {
        if (Text* t = ref.get()) t->gameObject().SetActive(false);
    });
}

void MenuDisplayMng::OnClickUnlockAvatar(Avatar& chosen) {
    // Others are deselected first, and `chosen` is left out by address, so tapping the avatar
    // already in use does not toggle it off.
    for (const Ref<Avatar>& ref : avatars)
        if (Avatar* avatar = ref.get(); avatar && avatar != &chosen && avatar->IsSelected())
            avatar->ReverseSelectedState();
    if (!chosen.IsSelected()) chosen.Init();
    // SelectedAvatar parses this name back, which restores the choice at the next start.
    SaveMng::Save(Consts::SAVE_SELECTED_AVATAR, ToString(chosen.dinosaurType));
}
