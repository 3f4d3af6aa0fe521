#pragma once
// The game-over sensor: a solid collider that removes any piece touching it
// and runs the stage's game-over test.

#include "platform/physics/physics.h"

class GameOverLine : public Component {
public:
    void OnContactBegin(const Collision2D& collision) override;
};
