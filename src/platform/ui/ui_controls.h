#pragma once
// UI controls on top of ui.h: toggles and toggle groups, sliders, and the
// event type they raise.
//
// Event rule: setting a control's value from code raises its value-changed
// event at once, inside the setter, whenever the value actually changes
// (SetIsOnWithoutNotify / SetValueWithoutNotify do not). A listener that sets
// the control again ends the delivery of the older value: the listeners after
// it hear only the newer one, so none is left with a stale state.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/ui/ui.h"

// Listeners in the order added. A listener may add or remove listeners;
// those added during a call run from the next call on.
template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;
    using ListenerId = uint64_t;

    ListenerId AddListener(Listener fn) {
        _listeners.push_back({++_next, std::move(fn)});
        return _next;
    }
    void RemoveListener(ListenerId id) {
        std::erase_if(_listeners, [id](const Entry& e) { return e.id == id; });
    }
    void RemoveAllListeners() { _listeners.clear(); }
    size_t listenerCount() const { return _listeners.size(); }

    void Invoke(Args... args) {
        InvokeWhile([] { return true; }, args...);
    }
    // Stops once `current()` turns false: a control's value changed again
    // inside a listener, and that change has told every listener already.
    template <class Current>
    void InvokeWhile(Current current, Args... args) {
        auto snapshot = _listeners;
        for (auto& e : snapshot) {
            if (!current()) return;
            if (Contains(e.id)) e.fn(args...);
        }
    }

private:
    struct Entry {
        ListenerId id;
        Listener fn;
    };
    bool Contains(ListenerId id) const {
        for (auto& e : _listeners)
            if (e.id == id) return true;
        return false;
    }
    std::vector<Entry> _listeners;
    ListenerId _next = 0;
};

class ToggleGroup;

// An on/off control. A click switches it, except that the on toggle of a
// group that does not allow switching off stays on. `graphic` (the check
// mark) is shown only while on.
class Toggle : public Component, public PointerClickHandler {
public:
    Ref<Graphic> graphic;
    bool interactable = true;
    UiEvent<bool> onValueChanged;

    bool isOn() const { return _isOn; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    // Joins a group (null leaves it). Joining with the toggle on turns the group's others off.
    void SetGroup(ToggleGroup* group);
    ToggleGroup* group() const { return _group.get(); }

    void OnCreate() override;
    void OnDestroy() override;
    void OnPointerClick(const PointerEventData&) override;

private:
    void Set(bool on, bool notify);
    void UpdateGraphic();

    bool _isOn = false;
    uint64_t _changes = 0;
    Ref<ToggleGroup> _group;
};

// At most one toggle of a group is on; with allowSwitchOff false, one stays on.
class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;

    // Members in the order they joined.
    const std::vector<Ref<Toggle>>& toggles() const { return _toggles; }
    std::vector<Toggle*> ActiveToggles() const;
    bool AnyTogglesOn() const { return !ActiveToggles().empty(); }
    void SetAllTogglesOff();

private:
    friend class Toggle;
    void Register(Toggle* t);
    void Unregister(Toggle* t);
    void NotifyToggleOn(Toggle* t);
    std::vector<Ref<Toggle>> _toggles;
};

// A horizontal value control, dragged or clicked along its own rectangle.
// `fillRect` stretches from the left to the value; `handleRect` sits at it.
class Slider : public Component, public PointerDownHandler, public DragHandler {
public:
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    bool interactable = true;
    UiEvent<float> onValueChanged;

    float value() const { return _value; }
    // Clamped to [minValue, maxValue] (rounded with wholeNumbers).
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * t); }

    void OnCreate() override { UpdateVisuals(); }
    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;

    void UpdateVisuals();

private:
    void Set(float v, bool notify);
    void SetFromPointer(Vector2 screen);
    float _value = 0;
    uint64_t _changes = 0;
};
