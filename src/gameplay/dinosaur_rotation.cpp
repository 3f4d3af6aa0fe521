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

void Note(Replay::Input input) {
    if (StageDisplayMng* stage = StageDisplayMng::Instance.get()) stage->NoteInput(input);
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
    Press();
}

void DinosaurRotation::OnPointerUp(const PointerEventData& e) {
    // A mouse drops the piece under the pointer as it is let go; the replay
    // takes that place down before the release.
    if (Fruits* piece = _pressedPiece.get(); piece && e.mouse && !e.canceled) piece->PointerFollowFeed();
    LetGo(e.canceled);
}

void DinosaurRotation::Press() {
    Note(Replay::Input::Press);
    Fruits* piece = CurrentPiece();
    _pressedPiece = Ref<Fruits>(piece);
    if (piece) piece->SetIsTapping(true);
}

// Only the piece the press began on is let go: a piece that came in during
// the press waits for a press of its own.
void DinosaurRotation::LetGo(bool canceled) {
    Note(canceled ? Replay::Input::Cancel : Replay::Input::Release);
    Fruits* piece = _pressedPiece.get();
    _pressedPiece = Ref<Fruits>();
    if (piece) {
        piece->SetIsTapping(false);
        if (!canceled) piece->TapEndProc();
    }
}
