/*
 * Clicks, pointer moves and calls from code all end in one private Set per control. It drops a
 * value equal to the current one, stores the new one, updates the visuals and then raises the
 * event. A toggle that goes on also has its group switch the other members off before its own
 * listeners run. Toggle and group refer to each other, and SetGroup and OnDestroy keep the two
 * sides in step.
 */
#include "platform/ui/ui_controls.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------- Toggle

void Toggle::OnCreate() {
    UpdateGraphic();
}

void Toggle::OnDestroy() {
    if (ToggleGroup* g = _group.get()) g->Unregister(this);
}

void Toggle::SetIsOn(bool on) {
    Set(on, true);
}
void Toggle::SetIsOnWithoutNotify(bool on) {
    Set(on, false);
}

void Toggle::Set(bool on, bool notify) {
    if (_isOn == on) return;
    // Code may switch off the one toggle on in a strict group: only clicks are held back.
    ToggleGroup* g = _group.get();
    // Stored before the group and the listeners run, so whatever they call back into already sees
    // the new state.
    _isOn = on;
    // Numbers this change. If it is 5 and a listener, here or on another member of the group,
    // switches this toggle back, the count becomes 6 and the delivery of 5 stops.
    uint64_t change = ++_changes;
    UpdateGraphic();
    // The others go off through SetIsOn, so their listeners hear it even when notify is false
    // here.
    if (on && g) g->NotifyToggleOn(this);
    if (notify) onValueChanged.InvokeWhile([this, change] { return _changes == change; }, on);
}

void Toggle::UpdateGraphic() {
    if (Graphic* g = graphic.get()) g->SetEnabled(_isOn);
}

void Toggle::SetGroup(ToggleGroup* group) {
    // Leaving comes first, so joining the same group again moves the toggle to the end of the
    // member order.
    if (ToggleGroup* old = _group.get()) old->Unregister(this);
    _group = Ref<ToggleGroup>(group);
    if (group) {
        group->Register(this);
        if (_isOn) group->NotifyToggleOn(this);
    }
}

void Toggle::OnPointerClick(const PointerEventData&) {
    if (!isActiveAndEnabled() || !interactable) return;
    ToggleGroup* g = _group.get();
    if (_isOn && g && !g->allowSwitchOff) return;
    SetIsOn(!_isOn);
}

// ---------------------------------------------------------------- ToggleGroup

void ToggleGroup::Register(Toggle* t) {
    for (auto& r : _toggles)
        if (r.get() == t) return;
    _toggles.push_back(Ref<Toggle>(t));
}

void ToggleGroup::Unregister(Toggle* t) {
    // Also sweeps out references that have gone null, whichever toggle is leaving.
    std::erase_if(_toggles, [t](const Ref<Toggle>& r) { return !r || r.get() == t; });
}

void ToggleGroup::NotifyToggleOn(Toggle* on) {
    // Iterates over a copy because SetIsOn runs listeners, and one that joins or leaves the group
    // would change _toggles under the loop.
    auto members = _toggles;
    for (auto& r : members)
        if (Toggle* t = r.get(); t && t != on && t->isOn()) t->SetIsOn(false);
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (auto& r : _toggles)
        if (Toggle* t = r.get(); t && t->isOn()) out.push_back(t);
    return out;
}

void ToggleGroup::SetAllTogglesOff() {
    bool old = allowSwitchOff;
    allowSwitchOff = true;
    auto members = _toggles;
    for (auto& r : members)
        if (Toggle* t = r.get()) t->SetIsOn(false);
    allowSwitchOff = old;
}

// ---------------------------------------------------------------- Slider

float Slider::normalizedValue() const {
    // Equal limits would divide by zero.
    if (maxValue == minValue) return 0;
    // Also holds for reversed limits: from 10 down to 0, the value 7 gives (7 - 10) / (0 - 10) =
    // 0.3.
    return std::clamp((_value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Slider::Set(float v, bool notify) {
    // std::clamp needs its lower bound first, and minValue may be the larger of the two.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // NaN would pass through the clamp and differ from every stored value, itself included.
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    if (v == _value) return;
    _value = v;
    uint64_t change = ++_changes;
    UpdateVisuals();
    if (notify) onValueChanged.InvokeWhile([this, change] { return _changes == change; }, v);
}

void Slider::UpdateVisuals() {
    float t = normalizedValue();
    if (RectTransform* fill = fillRect.get()) {
        // Just the x anchors move. Value 30 in a range of 0 to 120 gives t = 0.25, so the fill
        // spans 0 to 0.25 and the handle sits at 0.25.
        fill->anchorMin = {0, fill->anchorMin.y};
        fill->anchorMax = {t, fill->anchorMax.y};
    }
    if (RectTransform* handle = handleRect.get()) {
        handle->anchorMin = {t, handle->anchorMin.y};
        handle->anchorMax = {t, handle->anchorMax.y};
    }
}

void Slider::SetFromPointer(Vector2 screen) {
    RectTransform* rt = GetComponent<RectTransform>();
    if (!rt) return;
    Rect r = rt->ScreenRect();
    if (r.width <= 0) return;
    // With the rectangle at x = 100 and 200 wide, a press at 150 gives 0.25. A drag past either
    // edge stays at that end.
    SetNormalizedValue(std::clamp((screen.x - r.x) / r.width, 0.0f, 1.0f));
}

void Slider::OnPointerDown(const PointerEventData& e) {
    if (!isActiveAndEnabled() || !interactable) return;
    SetFromPointer(e.position);
}

void Slider::OnDrag(const PointerEventData& e) {
    if (!isActiveAndEnabled() || !interactable) return;
    SetFromPointer(e.position);
}
