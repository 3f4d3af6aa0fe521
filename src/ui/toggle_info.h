#pragma once
// Tags a ranking toggle with the period or ranking kind it selects, and reads
// its label in white on the check mark when on, in the check mark's colour when off.

#include "core/consts.h"
#include "platform/ui/ui_controls.h"

class ToggleInfo : public Component {
public:
    // Template values.
    Consts::Period period = Consts::Period::Today;
    Consts::RankType rankType = Consts::RankType::MySelf;

    Consts::Period Period() const { return period; }
    Consts::RankType RankType() const { return rankType; }

    void OnFirstFrame() override;
    void OnValueChangedToggle(bool value);

private:
    Ref<Toggle> _toggle;
    Color _checkMarkColor = Color::White();
    Ref<Text> _textLabel;
};

// Labels a toggle "On" or "Off" in the selected language.
class ToggleOnOffTextChange : public Component {
public:
    // Template values.
    Ref<Toggle> toggle;
    Ref<Text> text;

    void OnCreate() override;
    void OnDestroy() override;
    void ChangeText(bool val);

private:
    Ref<class LocalizeStringEvent> _localizeStringEvent;
    uint64_t _listener = 0;
};
