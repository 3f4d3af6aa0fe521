#include "gameplay/dinosaur_rotation.h"

#include "gameplay/fruits.h"
#include "gameplay/stage_display_mng.h"

namespace {
Fruits* CurrentPiece() {
    StageDisplayMng* stage = StageDisplayMng::Instance.get();
    GameObject* piece = stage ? stage->CurrentFruits() : nullptr;
    return piece ? piece->GetComponent<Fruits>() : nullptr;
}
}  // namespace

void DinosaurRotation::OnPointerDown(const PointerEventData&) {
    if (Fruits* piece = CurrentPiece()) piece->SetIsTapping(true);
}

void DinosaurRotation::OnPointerUp(const PointerEventData&) {
    if (Fruits* piece = CurrentPiece()) {
        piece->SetIsTapping(false);
        piece->TapEndProc();
    }
}
