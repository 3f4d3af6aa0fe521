#include "gameplay/dinosaur_rotation.h"

#include "gameplay/fruits.h"
#include "gameplay/stage_display_mng.h"
#include "platform/render/render.h"
#include "platform/scene/input.h"
#include "platform/scene/time.h"

namespace {
Fruits* CurrentPiece() {
    StageDisplayMng* stage = StageDisplayMng::Instance.get();
    GameObject* piece = stage ? stage->CurrentFruits() : nullptr;
    return piece ? piece->GetComponent<Fruits>() : nullptr;
}
}  // namespace

void DinosaurRotation::OnCreate() {
    _createdAt = Time::realtimeSinceStartup();
    _pointerAtCreation = Input::mousePosition();
}

void DinosaurRotation::OnPointerDown(const PointerEventData& e) {
    if (Time::realtimeSinceStartup() - _createdAt < DOUBLE_CLICK_TIME &&
        (e.position - _pointerAtCreation).Magnitude() < DOUBLE_CLICK_REACH * float(Screen::width()))
        return;
    Fruits* piece = CurrentPiece();
    _pressedPiece = Ref<Fruits>(piece);
    if (piece) piece->SetIsTapping(true);
}

// Only the piece the press began on is let go: a piece that came in during
// the press waits for a press of its own.
void DinosaurRotation::OnPointerUp(const PointerEventData& e) {
    Fruits* piece = _pressedPiece.get();
    _pressedPiece = Ref<Fruits>();
    if (piece) {
        // A mouse drops the piece under the pointer as it is let go.
        if (e.mouse && !e.canceled) piece->PointerFollowFeed();
        piece->SetIsTapping(false);
        if (!e.canceled) piece->TapEndProc();
    }
}
