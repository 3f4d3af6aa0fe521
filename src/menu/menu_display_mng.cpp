#include "menu/menu_display_mng.h"

#include "core/params.h"
#include "gameplay/object_2d_mng.h"
#include "gameplay/stage_display_mng.h"
#include "menu/data_loader.h"
#include "ui/canvas_mng.h"

void MenuDisplayMng::OnCreate() {
    RegisterInstance(this);
}

void MenuDisplayMng::Update() {
    if (isInit) {
        isInit = false;
        InitDisplay();
    }
    OnClickHomeStart();
}

// The one-time start-up: stored values into the running game.
void MenuDisplayMng::InitDisplay() {
    DataLoader loader;
    loader.Load();
    loader.CountLogin();  // once per run: this start-up is a login
}

void MenuDisplayMng::InitHomeDisplayUpdate() {
    if (CanvasBackMng* back = CanvasBackMng::Instance.get())
        if (GameObject* box = back->box.get()) box->SetActive(false);
    if (Object2DMng* field = Object2DMng::Instance.get()) field->InActiveObject();
}

void MenuDisplayMng::OnClickHomeStart() {
    // A stage left this frame (quit from the pause dialog) is removed at its
    // end; a new one made before then would find it still registered.
    StageDisplayMng* old = StageDisplayMng::Instance.get();
    if (old && old->gameObject().isPendingDestroy()) return;
    if (DisplayMng* display = DisplayMng::Instance.get())
        display->GoTo(Consts::DisplayType::SingelStage, StageDisplayParam{Consts::StandSize::Normal});
    gameObject().SetActive(false);
}

void MenuDisplayMng::ReturnFromStage() {
    if (StageDisplayMng* stage = StageDisplayMng::Instance.get()) {
        stage->ResetParameter();
        Destroy(&stage->gameObject());
    }
    gameObject().SetActive(true);
    InitHomeDisplayUpdate();
    if (Object2DMng* field = Object2DMng::Instance.get()) field->ResetParam();
}

void MenuDisplayMng::RetrySingleModeGame() {
    if (StageDisplayMng* stage = StageDisplayMng::Instance.get()) DestroyImmediate(&stage->gameObject());
    OnClickHomeStart();
}
