#include "menu/help_dialog_mng.h"

#include "platform/log.h"

void HelpDialogMng::InitDialog() {
    FixDialog = [this](DialogResult r) { Event(r); };
    SetButtonEvent();
}

void HelpDialogMng::SetButtonEvent() {
    Debug::Log("Help SetButtonEvent");
    if (CustomButton* b = closeCustomButton.get())
        b->onPointerClickCallback = [self = Ref<HelpDialogMng>(this)] {
            if (HelpDialogMng* d = self.get()) d->OnClickCloseButton();
        };
    SetParentBackGroundCloseCallBack();
}

void HelpDialogMng::OnClickCloseButton() {
    RemoveWithoutCallback();
}
