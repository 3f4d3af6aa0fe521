#include "menu/message2_dialog_mng.h"

#include "menu/message_dialog_mng.h"
#include "platform/time.h"

bool Message2DialogMng::SetDialogParam(const std::any& param) {
    const auto* key = std::any_cast<std::string>(&param);
    if (!key) return false;
    stringKey = *key;
    return true;
}

void Message2DialogMng::InitDialog() {
    FixDialog = [this](DialogResult r) { Event(r); };
    auto close = [self = Ref<Message2DialogMng>(this)] {
        if (Message2DialogMng* d = self.get()) d->OnClickCloseButton();
    };
    if (CustomButton* b = closeCustomButton.get()) b->onPointerClickCallback = close;
    if (CustomButton* b = cancelCustomButton.get()) b->onPointerClickCallback = close;
    if (CustomButton* b = okCustomButton.get())
        b->onPointerClickCallback = [self = Ref<Message2DialogMng>(this)] {
            if (Message2DialogMng* d = self.get()) d->OnClickOkButton();
        };
    SetParentBackGroundCloseCallBack();
    ShowMessage();
}

void Message2DialogMng::ShowMessage() {
    ShowLocalizedMessage(messageText.get(), stringKey);
}

void Message2DialogMng::OnClickOkButton() {
    if (IsClosing() || IsClosed()) return;
    if (onClickOkCallback) onClickOkCallback();
}

// A paused game cannot run the close animation, so it closes at once then.
void Message2DialogMng::OnClickCloseButton() {
    if (IsClosing() || IsClosed()) return;
    if (Time::timeScale() != 0)
        OnClose(canvasGroup.get());
    else
        OnCloseNoAnimation();
    if (onClickCancelCallback) onClickCancelCallback();
}
