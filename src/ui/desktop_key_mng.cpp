/*
 * Routes the keyboard by what is on screen, checked from the top down: an open dialog first, then
 * for Escape a running round, then the bare home screen. The first match consumes the key, even
 * when it has no button to press, so nothing underneath reacts. Buttons are pressed through
 * PressByKey, which applies their own enabled and reach checks.
 */
#include "ui/desktop_key_mng.h"

#include "gameplay/stage_display_mng.h"
#include "menu/menu_display_mng.h"
#include "platform/scene/input.h"
#include "ui/abstract_dialog.h"
#include "ui/back_key_mng.h"
#include "ui/dialog_mng.h"

namespace {

AbstractDialog* TopDialog() {
    DialogMng* dialogs = DialogMng::Instance.get();
    return dialogs ? dialogs->TopDialog() : nullptr;
}

// A round that is on: not paused, not ended.
StageDisplayMng* RunningStage() {
    StageDisplayMng* stage = StageDisplayMng::Instance.get();
    if (!stage || !stage->gameObject().activeInHierarchy() || stage->isPaused || stage->endGame)
        return nullptr;
    return stage;
}

// The home screen with nothing over it.
MenuDisplayMng* BareHome() {
    MenuDisplayMng* menu = MenuDisplayMng::Instance.get();
    // An existing stage instance rules out the home screen whatever its state, so a paused or
    // ended round does not count as bare home.
    if (!menu || !menu->gameObject().activeInHierarchy() || StageDisplayMng::Instance.get()) return nullptr;
    return menu;
}

}  // namespace

void DesktopKeyMng::Update() {
    if (Input::escapeKeyDown()) Escape();
    if (Input::submitKeyDown()) Submit();
}

void DesktopKeyMng::Escape() {
    if (AbstractDialog* dialog = TopDialog()) {
        // The result of PressByKey is ignored: a refused press still ends here and does not pause
        // the round behind the dialog.
        if (CustomButton* cancel = dialog->CancelButton()) cancel->PressByKey();
        return;
    }
    if (StageDisplayMng* stage = RunningStage()) {
        if (CustomButton* pause = stage->buttonPause.get()) pause->PressByKey();
        return;
    }
    // BackKeyMng is looked up on this same object; without it Escape does nothing on the home
    // screen.
    if (BackKeyMng* back = GetComponent<BackKeyMng>(); back && BareHome()) back->AskToQuit();
}

// Dialogs with a text field have no main button: there Return only ends the editing.
void DesktopKeyMng::Submit() {
    if (AbstractDialog* dialog = TopDialog()) {
        if (CustomButton* main = dialog->MainButton()) main->PressByKey();
        return;
    }
    if (MenuDisplayMng* menu = BareHome())
        if (CustomButton* start = menu->buttonHomeStart.get()) start->PressByKey();
}
