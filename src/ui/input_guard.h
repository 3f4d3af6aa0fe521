#pragma once
// A clear cover that takes every press for a while and does nothing with it,
// so a tap meant for what was there before (the round's last drop) cannot
// land on what just opened over it. Keys that act only where a touch could
// reach are held off by it too.

#include "platform/ui/ui.h"

class InputGuard : public Component,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public PointerClickHandler {
public:
    // A cover stretched over `parent`, its last child, gone after `seconds` of real time.
    static InputGuard* Cover(GameObject& parent, float seconds);

    bool Guarding() const { return _remaining > 0; }

    void Update() override;
    void OnPointerDown(const PointerEventData&) override {}
    void OnPointerUp(const PointerEventData&) override {}
    void OnPointerClick(const PointerEventData&) override {}

private:
    float _remaining = 0;
};
