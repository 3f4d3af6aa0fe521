/*
 * Polls the game buttons once a frame and passes them to the stage. Rotate and change go to its
 * on-screen buttons, while left, right and drop go to the hanging piece. Only rotate carries state
 * from frame to frame, so that a press that got through is followed by its release.
 */
#include "gameplay/piece_key_control.h"

#include "gameplay/fruits.h"
#include "gameplay/stage_display_mng.h"
#include "platform/scene/input.h"
#include "platform/scene/time.h"
#include "platform/ui/ui.h"
#include "ui/custom_button.h"

void PieceKeyControl::Update() {
    StageDisplayMng* stage = StageDisplayMng::Instance.get();
    if (!stage) return;
    const PointerEventData tap{};

    if (CustomButton* rotate = stage->buttonRotation.get()) {
        if (Input::GetButtonDown(GameButton::Rotate) && EventSystem::Reaches(&rotate->gameObject())) {
            rotate->OnPointerDown(tap);
            _rotateHeld = true;
        }
        // No hit test here: a press that began must end even if something covers the button by
        // now.
        if (_rotateHeld && Input::GetButtonUp(GameButton::Rotate)) {
            rotate->OnPointerUp(tap);
            _rotateHeld = false;
        }
    }
    if (CustomButton* change = stage->buttonChangeFruits.get();
        change && Input::GetButtonDown(GameButton::Change))
        change->PressByKey();

    GameObject* current = stage->CurrentFruits();
    Fruits* piece = current ? current->GetComponent<Fruits>() : nullptr;
    // Left and Right held together cancel out: 1 - 1 = 0.
    int direction = int(Input::GetButton(GameButton::Right)) - int(Input::GetButton(GameButton::Left));
    bool drop = Input::GetButtonDown(GameButton::Drop);
    // No key, no hit test: it walks every UI graphic.
    if (direction == 0 && !drop) return;
    // A mouse or finger on the piece has it; keys wait for it to let go.
    if (!piece || !piece->TakesKeys() || !EventSystem::Reaches(touchArea.get())) return;
    // At 1/30 s a frame the step is 6 / 30 = 0.2 units. It precedes the drop, so both keys in one
    // frame move the piece first.
    if (direction != 0) piece->MoveSideways(float(direction) * MOVE_SPEED * Time::deltaTime());
    if (drop) piece->KeyDrop();
}
