#pragma once
// The desktop keyboard around the round: Escape closes the topmost dialog as
// its close or cancel button would, pauses a running round, and asks before
// quitting only on the bare home screen; Return and Space press the main
// button of what is shown (start on the home screen). Keys press only what a
// touch could reach. The phone's back key stays with BackKeyMng.

#include "platform/scene/scene.h"

class DesktopKeyMng : public Component {
public:
    void Update() override;

private:
    void Escape();  // asks BackKeyMng on this object to quit
    static void Submit();
};
