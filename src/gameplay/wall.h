#pragma once
// A wall of the container, placed once from the screen: the side walls at
// the visible edges, a thin strip of each inside the screen ("Wall_Left",
// "Wall_Right"), the floor on the bottom of the safe area ("Wall_Bottom").

#include "platform/scene/scene.h"

class Wall : public Component {
public:
    void OnFirstFrame() override;
};
