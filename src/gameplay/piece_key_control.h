#pragma once
// Keyboard and game controller in a round: left and right move the hanging
// piece, drop lets it go, change and rotate work the stage's own buttons.
// Keys act only where a touch could: nothing happens under an open dialog.

#include "platform/scene/scene.h"

class PieceKeyControl : public Component {
public:
    static constexpr float MOVE_SPEED = 6;  // world units per second while Left or Right is held

    Ref<GameObject> touchArea;  // the stage's touch area (DinosaurRotation)

    void Update() override;

private:
    bool _rotateHeld = false;  // the rotate button was pressed by a key and not yet released
};
