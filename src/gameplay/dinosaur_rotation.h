#pragma once
// The stage's touch area: a press grabs the current piece for dragging, the
// release lets it go.

#include "platform/ui/ui.h"

class Fruits;

class DinosaurRotation : public Component, public PointerDownHandler, public PointerUpHandler {
public:
    // A press this soon (real seconds) after the touch area appeared, and
    // this near (a share of the screen's width) where the pointer was then,
    // is the second half of the double click that started the round: it
    // belongs to the button, not the play field.
    static constexpr float DOUBLE_CLICK_TIME = 0.5f;
    static constexpr float DOUBLE_CLICK_REACH = 0.05f;

    void OnCreate() override;
    void OnPointerDown(const PointerEventData&) override;
    void OnPointerUp(const PointerEventData&) override;
    // The stage's own entry points, which a replay plays: a press grabs the
    // current piece; letting go drops it, unless the press was canceled (the
    // focus went), which lets the piece hang where it is.
    void Press();
    void LetGo(bool canceled);

private:
    Ref<Fruits> _pressedPiece;   // the piece this press grabbed
    double _createdAt = 0;       // real time
    Vector2 _pointerAtCreation;  // screen pixels
};
