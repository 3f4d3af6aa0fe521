/*
 * Both components subscribe to a toggle's change event, ToggleInfo to recolour a label and
 * ToggleOnOffTextChange to swap a localisation key, and their listeners go through a Ref checked
 * on each call instead of a raw pointer.
 */
#include "ui/toggle_info.h"

#include "platform/ui/localization.h"

void ToggleInfo::OnFirstFrame() {
    _toggle = Ref<Toggle>(GetComponent<Toggle>());
    if (Toggle* t = _toggle.get())
        t->onValueChanged.AddListener([self = Ref<ToggleInfo>(this)](bool v) {
            if (ToggleInfo* info = self.get()) info->OnValueChangedToggle(v);
        });
    for (Image* image : gameObject().GetComponentsInChildren<Image>())
        if (image->gameObject().name == "Checkmark") _checkMarkColor = image->color;
    std::vector<Text*> labels = gameObject().GetComponentsInChildren<Text>();
    if (!labels.empty()) _textLabel = Ref<Text>(labels.back());
    // Sets the starting colour without waiting for a change; it must come after the check mark's
    // colour and the label are found, as it uses both.
    if (Toggle* t = _toggle.get()) OnValueChangedToggle(t->isOn());
}

void ToggleInfo::OnValueChangedToggle(bool value) {
    if (Text* label = _textLabel.get()) label->color = value ? Color::White() : _checkMarkColor;
}

void ToggleOnOffTextChange::OnCreate() {
    if (Text* t = text.get())
        _localizeStringEvent = Ref<LocalizeStringEvent>(t->GetComponent<LocalizeStringEvent>());
    // The returned id is kept so that OnDestroy can remove just this listener.
    if (Toggle* t = toggle.get())
        _listener = t->onValueChanged.AddListener([self = Ref<ToggleOnOffTextChange>(this)](bool v) {
            if (ToggleOnOffTextChange* c = self.get()) c->ChangeText(v);
        });
}

void ToggleOnOffTextChange::OnDestroy() {
    if (Toggle* t = toggle.get()) t->onValueChanged.RemoveListener(_listener);
}

void ToggleOnOffTextChange::ChangeText(bool val) {
    LocalizeStringEvent* binding = _localizeStringEvent.get();
    if (!binding) return;
    binding->SetEntry(val ? Consts::LOCALIZE_KEY_ON : Consts::LOCALIZE_KEY_OFF);
}
