#pragma once
// A wall of the container, placed once from the screen: the side walls just
// outside the visible edges ("Wall_Left", "Wall_Right"), the floor on the
// bottom of the safe area ("Wall_Bottom").

#include "platform/scene/scene.h"

class Wall : public Component {
public:
    void OnFirstFrame() override;
};
