/*
 * Shows one message whose close and OK buttons share a handler, and holds the two helpers the
 * question dialog uses as well. The key must be set before InitDialog(), which puts it on the
 * label.
 */
#include "menu/message_dialog_mng.h"

#include "platform/ui/localization.h"

void ShowLocalizedMessage(GameObject* messageText, const std::string& key) {
    if (!messageText) return;
    if (auto* binding = messageText->GetComponentInChildren<LocalizeStringEvent>(true))
        binding->SetEntry(key);
}

bool TakeMessageKey(const std::any& param, std::string& stringKey) {
    // The pointer form gives null instead of throwing. The type must match exactly: a bare string
    // literal is refused, and stringKey keeps its old value.
    const auto* key = std::any_cast<std::string>(&param);
    if (!key) return false;
    stringKey = *key;
    return true;
}

void MessageDialogMng::InitDialog() {
    FixDialog = [this](DialogResult r) { Event(r); };
    HookUpButton(closeCustomButton.get(), &MessageDialogMng::OnClickCancelButton);
    HookUpButton(okCustomButton.get(), &MessageDialogMng::OnClickCancelButton);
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
