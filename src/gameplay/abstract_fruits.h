#pragma once
// Base of a piece: its body, release state, and what the drag needs to know
// about the screen.

#include "platform/physics/physics.h"
#include "platform/scene/math.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"

class AbstractFruits : public Component {
public:
    bool IsReleaseTouch() const { return isReleaseTouch; }

    void OnCreate() override;      // physics set-up of a hanging piece
    void OnFirstFrame() override;  // sorting order, sprite width, screen edges
    void Update() override {}
    virtual void OnPress() = 0;  // a pointer press on the piece itself

protected:
    Ref<Rigidbody2D> _rigidbody2D;
    bool isReleaseTouch = false;
    float spriteWidthHalf = 0;  // world units
    float screenLeftEdge = 0;   // world x of the left wall's inner face, just inside the screen
    float screenRightEdge = 0;  // world x of the right wall's inner face
    Vector3 prePosition;        // world point of the last drag sample
};
