#pragma once
// Tells whether the screen it sits on has been drawn at least once. A frame
// draws after its late update, so one late update while active means the
// next frame's update comes after a drawn frame.

#include "platform/scene/scene.h"

class ScreenRenderChecker : public Component {
public:
    bool IsRendered() const { return _rendered; }
    void LateUpdate() override { _rendered = true; }

private:
    bool _rendered = false;
};
