/*
 * Wires the dialog when it is initialised: result handler first, then the close button, whose
 * click leads straight to Remove().
 */
#include "menu/help_dialog_mng.h"

#include "platform/scene/log.h"

void HelpDialogMng::InitDialog() {
    FixDialog = [this](DialogResult r) { Event(r); };
    SetButtonEvent();
}

void HelpDialogMng::SetButtonEvent() {
    Debug::Log("Help SetButtonEvent");
    HookUpButton(closeCustomButton.get(), &HelpDialogMng::OnClickCloseButton);
    SetParentBackGroundCloseCallBack();
}

void HelpDialogMng::OnClickCloseButton() {
    Remove();
}
