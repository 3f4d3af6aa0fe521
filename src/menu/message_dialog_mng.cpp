#include "menu/message_dialog_mng.h"

#include "platform/localization.h"

void ShowLocalizedMessage(GameObject* messageText, const std::string& key) {
    if (!messageText) return;
    if (auto* binding = messageText->GetComponentInChildren<LocalizeStringEvent>(true))
        binding->SetEntry(key);
}

bool MessageDialogMng::SetDialogParam(const std::any& param) {
    const auto* key = std::any_cast<std::string>(&param);
    if (!key) return false;
    stringKey = *key;
    return true;
}

void MessageDialogMng::InitDialog() {
    FixDialog = [this](DialogResult r) { Event(r); };
    auto close = [self = Ref<MessageDialogMng>(this)] {
        if (MessageDialogMng* d = self.get()) d->OnClickCancelButton();
    };
    if (CustomButton* b = closeCustomButton.get()) b->onPointerClickCallback = close;
    if (CustomButton* b = okCustomButton.get()) b->onPointerClickCallback = close;
    SetParentBackGroundCloseCallBack();
    ShowMessage();
}

void MessageDialogMng::ShowMessage() {
    ShowLocalizedMessage(messageText.get(), stringKey);
}

void MessageDialogMng::OnClickCancelButton() {
    if (IsClosing() || IsClosed()) return;
    OnClose(canvasGroup.get());
    if (onClickCallback) onClickCallback();
}
