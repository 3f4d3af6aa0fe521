#pragma once
// The sound panel of the settings dialog: music and effect toggles and
// sliders kept in step with the two players, and the vibration switch.
// Muting is the slider at 0: a toggle switched off remembers its slider and
// moves it to 0, switched on it moves it back; a slider moved to 0 switches
// its toggle off and moved away from 0 switches it on.

#include <string_view>

#include "core/records.h"
#include "platform/ui/ui_controls.h"

class BGMManager;
class SEManager;

class CommonSetting : public Component {
public:
    // Template values.
    Ref<Toggle> toggleVibration;
    Ref<Toggle> toggleBgm;
    Ref<Toggle> toggleSe;
    Ref<Slider> bgmSlider;
    Ref<Slider> seSlider;

    float preBgmVolumn = 0;  // music volume to restore when music is switched back on
    float preSeVolumn = 0;

    const Toggle* ToggleVibration() const { return toggleVibration.get(); }

    // Reads the players into the controls (the handlers run as they are set).
    void Init();
    // Stores the sound settings and the vibration switch, and returns the
    // record the dialog keeps.
    SettingInfo CreateSettingInfo();

    void SetBgmMute();
    void SetSeMute();
    Toggle* GetActiveToggle(ToggleGroup* group);

    // The stored vibration switch (on until the player turns it off).
    static bool IsVibrationOn();

    void OnValueChangedBgmSlider(float v);
    void OnValueChangedToggleBgm(bool on);
    void OnValueChangedSeSlider(float v);
    void OnValueChangedToggleSe(bool on);

private:
    void InitBGM();
    void InitSE();
    static void SetOnOffLabel(Toggle* toggle, bool on);
};
