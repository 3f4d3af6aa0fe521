#pragma once
// The stage's touch area: a press grabs the current piece for dragging, the
// release lets it go.

#include "platform/ui/ui.h"

class Fruits;

class DinosaurRotation : public Component, public PointerDownHandler, public PointerUpHandler {
public:
    void OnPointerDown(const PointerEventData&) override;
    void OnPointerUp(const PointerEventData&) override;

private:
    Ref<Fruits> _pressedPiece;  // the piece this press grabbed
};
