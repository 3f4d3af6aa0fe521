#pragma once
// The UI half of the game's scene: the three canvases with the front
// safe-area panel, the screen and dialog managers with every dialog template
// known so far, the back key, and the music and effect players.
//
// Contract for the scene builder:
// - Call once, after the play camera and the play field exist (their
//   pointers go into the config) and before the first frame.
// - The stage template is the caller's: pass it as `stageTemplate`; more
//   dialog templates (settings, ranking...) are set later on
//   DialogMng::Instance by whoever builds them.
// - `box` and `adsFrame` of CanvasBackMng are the caller's to create under
//   `canvasBack` and assign.
// - Sound and the language are brought up by the home screen's one-time
//   start-up, not here.

#include <string>

#include "platform/render/render.h"
#include "platform/scene/scene.h"

class Object2DMng;

struct UiSceneConfig {
    TemplateRef stageTemplate;
    Object2DMng* object2dMng = nullptr;
    Camera* aspectCamera = nullptr;  // gets an AspectKeeper to `aspect` when set
    Vector2 aspect{1080, 2640};
    std::string webSiteHost;  // the publisher's site for the settings dialog; empty: its default
};

struct UiScene {
    GameObject* canvasBack = nullptr;          // drawn behind the world
    GameObject* canvasMiddle = nullptr;        // over the world
    GameObject* canvasFront = nullptr;         // over everything
    GameObject* safeAreaPanelFront = nullptr;  // parent of the stage and every dialog
    GameObject* managers = nullptr;            // DisplayMng, DialogMng, BackKeyMng, SEManager, BGMManager
};

UiScene BuildUiScene(const UiSceneConfig& config);
