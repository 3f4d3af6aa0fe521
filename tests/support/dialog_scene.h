#pragma once
// The dialog part of the game's scene, for tests and benchmarks: the front
// canvas with its safe-area panel, the effect player (buttons click through
// it) and a DialogMng with the real overlay and the game's own pause, help
// and message templates.

#include <optional>
#include <string>

#include "audio/se_manager.h"
#include "core/consts.h"
#include "menu/dialog_templates.h"
#include "platform/ui/ui.h"
#include "ui/background_template.h"
#include "ui/dialog_mng.h"

// "SafeAreaPanelFront" stretched over a new front canvas, optionally above a
// full-screen backdrop of `backdrop` colour. Returns the panel.
inline GameObject* MakeFrontPanel(std::optional<Color> backdrop = std::nullopt) {
    GameObject* canvas = Scene::Get().CreateObject("CanvasFront");
    canvas->AddComponent<Canvas>();
    if (backdrop) {
        GameObject* b = Scene::Get().CreateObject("backdrop", canvas);
        b->AddComponent<RectTransform>()->Stretch();
        b->AddComponent<Image>()->color = *backdrop;
    }
    GameObject* panel = Scene::Get().CreateObject(std::string(Consts::SAFE_AREA_PANEL), canvas);
    panel->AddComponent<RectTransform>()->Stretch();
    return panel;
}

struct DialogScene {
    GameObject* panel = nullptr;     // parent of every overlay
    GameObject* managers = nullptr;  // SEManager and DialogMng; add more here
    DialogMng* dialogs = nullptr;
};

// Dialogs open once a frame has run (DialogMng finds its panel on its first frame).
inline DialogScene BuildDialogScene(std::optional<Color> backdrop = std::nullopt) {
    DialogScene s;
    s.panel = MakeFrontPanel(backdrop);
    s.managers = Scene::Get().CreateObject("Managers");
    s.managers->AddComponent<SEManager>()->Init();
    s.dialogs = s.managers->AddComponent<DialogMng>();
    s.dialogs->backgroundTemplate = MakeBackgroundTemplate();
    s.dialogs->pauseDialogTemplate = MakePauseDialogTemplate();
    s.dialogs->helpDialogTemplate = MakeHelpDialogTemplate();
    s.dialogs->messageDialogTemplate = MakeMessageDialogTemplate();
    s.dialogs->message2DialogTemplate = MakeMessage2DialogTemplate();
    return s;
}
