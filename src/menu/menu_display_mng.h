#pragma once
// The home screen and the game's one-time start-up. The screen is permanent:
// a round deactivates it, every way back activates it and runs its refresh.
// The start-up runs once, on the first frame after the screen was first drawn.

#include <string>
#include <vector>

#include "core/manager.h"
#include "menu/avatar.h"
#include "platform/scene/scene.h"
#include "platform/tween/tween.h"
#include "ui/custom_button.h"
#include "ui/display_mng.h"
#include "ui/screen_render_checker.h"

class MenuDisplayMng : public AbstractDisplay, public Manager<MenuDisplayMng> {
public:
    static constexpr float TITLE_PULSE_SCALE = 0.95f;
    static constexpr float TITLE_PULSE_TIME = 1.5f;  // seconds, each way
    static constexpr float START_PULSE_SCALE = 1.05f;
    static constexpr float START_PULSE_TIME = 1.0f;

    // Scene values.
    Ref<CustomButton> buttonHomeStart;
    Ref<CustomButton> buttonReward;
    Ref<CustomButton> buttonSetting;
    Ref<CustomButton> buttonRanking;
    Ref<CustomButton> buttonDelete;
    Ref<Text> textBestScore;
    Ref<GameObject> gameTitle;
    Ref<GameObject> displayMng;
    Ref<GameObject> AdsMng;
    TemplateRef mainThreadDispatcher;  // brings the ad network's events onto the main loop
    Ref<ScreenRenderChecker> screenRenderChecker;
    std::vector<Ref<Avatar>> avatars;  // one slot per piece kind
    Ref<Text> textUnlockHint;          // what unlocks a locked avatar, shown a moment after its tap

    static constexpr float UNLOCK_HINT_TIME = 2.5f;  // seconds the hint stays, then fades

    bool isInit = true;  // the one-time start-up has not run yet

    void OnCreate() override;
    void Update() override;

    void InitDisplay() override;
    // Refresh on every return to the home screen.
    void InitHomeDisplayUpdate();
    void OnClickHomeStart();
    // Leaving a round for the home screen: the stage is reset and removed at
    // the end of the frame, the home screen shown, the play field emptied.
    void ReturnFromStage();
    // Removes the current stage at once so the new one can register this frame.
    void RetrySingleModeGame();

    // The saved avatar when it is unlocked, else the first unlocked kind.
    Consts::FruitsType SelectedAvatar() const;

    // The start-up language for a device language: the four East Asian
    // languages are followed, every other one gives English.
    static std::string DefaultLanguageFor(const std::string& deviceLanguage);

private:
    void InitDisplayOnce();
    void SetButtonEvent();
    void UpdateBestScoreText();
    void OnClickReward();
    void OnClickRewardOkCallBack(GameObject* go);
    void RewardCallBack();
    void OnClickSetting();
    void OnClickRanking();
    void OnClickDelete();
    void OnClickDateDelete();
    void SetSystemLanguage();
    void SetSelectedLocale(const std::string& lang);
    // Every slot in its locked or unlocked look; only the selected one outlined.
    void InitAvatars();
    void OnClickUnlockAvatar(Avatar& avatar);
    void OnClickLockedAvatar(const Avatar& avatar);
    void HookUp(CustomButton* button, void (MenuDisplayMng::*handler)());

    Tween _titleTween;
    Tween _startTween;
    Tween _hintTween;
};
