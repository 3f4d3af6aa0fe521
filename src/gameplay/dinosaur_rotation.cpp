#include "gameplay/dinosaur_rotation.h"

#include "gameplay/fruits.h"
#include "gameplay/stage_display_mng.h"

namespace {
Fruits* CurrentPiece() {
    StageDisplayMng* stage = StageDisplayMng::Instance.get();
    GameObject* piece = stage ? stage->CurrentFruits() : nullptr;
    return piece ? piece->GetComponent<Fruits>() : nullptr;
}

void Note(Replay::Input input) {
    if (StageDisplayMng* stage = StageDisplayMng::Instance.get()) stage->NoteInput(input);
}
}  // namespace

void DinosaurRotation::OnPointerDown(const PointerEventData&) {
    Note(Replay::Input::Press);
    Fruits* piece = CurrentPiece();
    _pressedPiece = Ref<Fruits>(piece);
    if (piece) piece->SetIsTapping(true);
}

// Only the piece the press began on is let go: a piece that came in during
// the press waits for a press of its own.
void DinosaurRotation::OnPointerUp(const PointerEventData&) {
    Note(Replay::Input::Release);
    Fruits* piece = _pressedPiece.get();
    _pressedPiece = Ref<Fruits>();
    if (piece) {
        piece->SetIsTapping(false);
        piece->TapEndProc();
    }
}
