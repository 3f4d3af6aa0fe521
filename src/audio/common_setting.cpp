/*
 * Keeps each sound toggle, its slider and its player in step through listeners that run both ways.
 * A slider change sets the player's volume and mute and switches the toggle; a toggle change sets
 * the mute and moves the slider. The chain ends when a control is given the value it already has.
 * preBgmVolumn and preSeVolumn carry the volume across a mute, and CreateSettingInfo writes the
 * result to the store. The players must exist before Init, or their controls get no listeners.
 */
#include "audio/common_setting.h"

#include <string>

#include "audio/bgm_manager.h"
#include "audio/se_manager.h"
#include "core/consts.h"
#include "core/number_format.h"
#include "core/save_mng.h"
#include "platform/scene/log.h"
#include "ui/toggle_info.h"

namespace {
std::string TrueFalse(bool b) {
    return b ? "True" : "False";
}

// A control's listener that reaches this panel while it lives.
template <class T>
auto Bound(CommonSetting* self, void (CommonSetting::*handler)(T)) {
    // The Ref is looked up on each event, so a control that outlives the panel calls nothing; a
    // captured raw pointer would dangle. T follows from the handler: float for sliders, bool for
    // toggles.
    return [ref = Ref<CommonSetting>(self), handler](T v) {
        if (CommonSetting* s = ref.get()) (s->*handler)(v);
    };
}
}  // namespace

void CommonSetting::Init() {
    InitBGM();
    InitSE();
    if (Toggle* vibration = toggleVibration.get()) {
        // The switch is ours to keep: the stored state, on until turned off.
        vibration->SetIsOnWithoutNotify(IsVibrationOn());
        // A flip changes nothing at once: CreateSettingInfo reads the switch and stores it, and
        // until then IsVibrationOn gives the old state.
        vibration->onValueChanged.AddListener([](bool) {});
        SetOnOffLabel(vibration, vibration->isOn());
    }
}

void CommonSetting::InitBGM() {
    BGMManager* bgm = BGMManager::Instance.get();
    Toggle* toggle = toggleBgm.get();
    Slider* slider = bgmSlider.get();
    // All three are needed. If one is missing, no listener is attached and the label stays as it
    // was.
    if (!bgm || !toggle || !slider) return;
    Debug::Log("InitBGM BGMManager.Instance.IsMute: " + TrueFalse(bgm->IsMute()));
    // The listeners go on before the values are set, so the calls below run the handlers and reach
    // the player too.
    toggle->onValueChanged.AddListener(Bound(this, &CommonSetting::OnValueChangedToggleBgm));
    slider->onValueChanged.AddListener(Bound(this, &CommonSetting::OnValueChangedBgmSlider));
    bool muted = bgm->IsMute();
    if (muted) {
        slider->SetValue(0);
        // Taken from PreMuteVol and not from the player's volume, which the slider's handler may
        // just have set to 0.
        preBgmVolumn = bgm->PreMuteVol();
        toggle->SetIsOn(false);
    } else {
        slider->SetValue(bgm->GetVolumn());
        preBgmVolumn = bgm->GetVolumn();
        toggle->SetIsOn(true);
    }
    // The toggle's own state: switched on at a remembered 0 it is off again.
    SetOnOffLabel(toggle, toggle->isOn());
}

void CommonSetting::InitSE() {
    SEManager* se = SEManager::Instance.get();
    Toggle* toggle = toggleSe.get();
    Slider* slider = seSlider.get();
    if (!se || !toggle || !slider) return;
    Debug::Log("InitSE SEManager.Instance.IsMute: " + TrueFalse(se->IsMute()));
    toggle->onValueChanged.AddListener(Bound(this, &CommonSetting::OnValueChangedToggleSe));
    slider->onValueChanged.AddListener(Bound(this, &CommonSetting::OnValueChangedSeSlider));
    bool muted = se->IsMute();
    if (muted) {
        slider->SetValue(0);
        preSeVolumn = se->PreMuteVol();
        toggle->SetIsOn(false);
    } else {
        slider->SetValue(se->GetVolumn());
        preSeVolumn = se->GetVolumn();
        toggle->SetIsOn(true);
    }
    SetOnOffLabel(toggle, toggle->isOn());
}

void CommonSetting::OnValueChangedBgmSlider(float v) {
    Debug::Log("OnValueChangedBgmSlider: " + FloatToString(v));
    BGMManager* bgm = BGMManager::Instance.get();
    if (!bgm) return;
    bgm->SetVolumn(v);
    Toggle* toggle = toggleBgm.get();
    // Only an exact 0 counts as off; 0.01 still keeps music on.
    if (v != 0) {
        if (toggle) toggle->SetIsOn(true);
        // Set here as well as in the toggle's handler, which does not run when the toggle is
        // missing or already on.
        bgm->SetMute(false);
    } else {
        if (toggle) toggle->SetIsOn(false);
        bgm->SetMute(true);
    }
}

void CommonSetting::OnValueChangedToggleBgm(bool on) {
    Toggle* toggle = toggleBgm.get();
    Debug::Log("OnValueChangedToggleBgm: " + TrueFalse(on) + ", " + TrueFalse(toggle && toggle->isOn()));
    BGMManager* bgm = BGMManager::Instance.get();
    Slider* slider = bgmSlider.get();
    if (bgm) bgm->SetMute(!on);
    if (!slider) return;
    if (on) {
        // Already at the remembered 0 the slider raises nothing: what its
        // handler would do switches music back off.
        if (preBgmVolumn == 0 && slider->value() == 0)
            OnValueChangedBgmSlider(0);
        else
            slider->SetValue(preBgmVolumn);
    } else {
        // A slider dragged to 0 is already there: the volume to come back to
        // is the one remembered before, not the 0 that switched music off.
        if (slider->value() != 0) preBgmVolumn = slider->value();
        // This has to follow the line that remembers the value, since it overwrites it. The
        // slider's handler then sets the player's volume to 0 and finds the toggle already off.
        slider->SetValue(0);
    }
}

void CommonSetting::OnValueChangedSeSlider(float v) {
    SEManager* se = SEManager::Instance.get();
    if (!se) return;
    se->SetVolumn(v);
    Toggle* toggle = toggleSe.get();
    if (v == 0) {
        if (toggle) toggle->SetIsOn(false);
        se->SetMute(true);
    } else {
        if (toggle) toggle->SetIsOn(true);
        se->SetMute(false);
    }
}

// Example: with the slider at 0.7, switching off mutes the player, remembers 0.7 and moves the
// slider to 0, whose handler sets the volume to 0. Switching on unmutes and moves the slider back
// to 0.7, and its handler restores the volume.
void CommonSetting::OnValueChangedToggleSe(bool on) {
    SEManager* se = SEManager::Instance.get();
    Slider* slider = seSlider.get();
    if (se) se->SetMute(!on);
    if (!slider) return;
    if (on) {
        // With both at 0, SetValue would raise nothing and the toggle would stay on with no sound.
        // The direct call switches it off and mutes again.
        if (preSeVolumn == 0 && slider->value() == 0)
            OnValueChangedSeSlider(0);
        else
            slider->SetValue(preSeVolumn);
    } else {
        if (slider->value() != 0) preSeVolumn = slider->value();
        slider->SetValue(0);
    }
}

// Flips the state, with the player's mute flag deciding the direction. The toggle is not touched
// here: it follows through the slider's handler when the slider moves.
void CommonSetting::SetBgmMute() {
    BGMManager* bgm = BGMManager::Instance.get();
    Slider* slider = bgmSlider.get();
    if (!bgm || !slider) return;
    if (bgm->IsMute()) {
        bgm->SetMute(false);
        slider->SetValue(preBgmVolumn);
    } else {
        bgm->SetMute(true);
        // Read before the slider goes to 0, or the volume to come back to would be lost.
        preBgmVolumn = slider->value();
        slider->SetValue(0);
    }
}

void CommonSetting::SetSeMute() {
    SEManager* se = SEManager::Instance.get();
    Slider* slider = seSlider.get();
    if (!se || !slider) return;
    if (se->IsMute()) {
        se->SetMute(false);
        slider->SetValue(preSeVolumn);
    } else {
        se->SetMute(true);
        preSeVolumn = slider->value();
        slider->SetValue(0);
    }
}

Toggle* CommonSetting::GetActiveToggle(ToggleGroup* group) {
    // Returns on the first pass, so with several active toggles only the first is reported.
    if (group)
        for (Toggle* t : group->ActiveToggles()) return t;
    Debug::Log("ONになっているアクティブトグルがありません。 :" +
               (group ? group->gameObject().name : std::string()));
    return nullptr;
}

// The settings go to the store key by key; the returned record keeps its default contents.
SettingInfo CommonSetting::CreateSettingInfo() {
    SettingInfo info;
    if (BGMManager* bgm = BGMManager::Instance.get()) {
        SaveMng::Save(Consts::SAVE_SETTING_BGM_MUTE, bgm->IsMute());
        // While muted the slider stands at 0, so the remembered volume is stored instead: muted at
        // a remembered 0.5 saves mute true and volume 0.5. SetPreMuteVol hands the same value to
        // the player, where InitBGM picks it up when a panel is next set up.
        if (bgm->IsMute()) {
            SaveMng::Save(Consts::SAVE_SETTING_BGM_VOLUME, preBgmVolumn);
            bgm->SetPreMuteVol(preBgmVolumn);
        } else if (Slider* slider = bgmSlider.get()) {
            SaveMng::Save(Consts::SAVE_SETTING_BGM_VOLUME, slider->value());
        }
    }
    if (SEManager* se = SEManager::Instance.get()) {
        SaveMng::Save(Consts::SAVE_SETTING_SE_MUTE, se->IsMute());
        if (se->IsMute()) {
            SaveMng::Save(Consts::SAVE_SETTING_SE_VOLUME, preSeVolumn);
            se->SetPreMuteVol(preSeVolumn);
        } else if (Slider* slider = seSlider.get()) {
            SaveMng::Save(Consts::SAVE_SETTING_SE_VOLUME, slider->value());
        }
    }
    // A stored false is empty text, which reads back as the default: a number it is.
    if (Toggle* vibration = toggleVibration.get())
        SaveMng::Save(Consts::SAVE_SETTING_VIBRATION, int32_t(vibration->isOn() ? 1 : 0));
    return info;
}

bool CommonSetting::IsVibrationOn() {
    // A missing key reads as 1, so vibration is on by default.
    return SaveMng::Load(Consts::SAVE_SETTING_VIBRATION, int32_t(1)) != 0;
}

// `toggle` must not be null; the callers check it first.
void CommonSetting::SetOnOffLabel(Toggle* toggle, bool on) {
    for (ToggleOnOffTextChange* label :
         toggle->gameObject().GetComponentsInChildren<ToggleOnOffTextChange>(true))
        label->ChangeText(on);
}
