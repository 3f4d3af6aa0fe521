#pragma once
// The stage screen's template: labels, preview, buttons and the touch area,
// laid out at the 1080 x 2640 reference from the top of the safe area.

#include "platform/scene/object.h"
#include "platform/scene/scene.h"

// Every stage made from it reads the height of the play field's `gameOverLine`.
TemplateRef MakeStageTemplate(GameObject* gameOverLine);

// The stage's backdrop for the back canvas (CanvasBackMng.box) and the frame
// behind the banner (CanvasBackMng.adsFrame).
struct StageBackdrop {
    GameObject* box = nullptr;
    GameObject* adsFrame = nullptr;
};
StageBackdrop BuildStageBackdrop(GameObject& canvasBack);
