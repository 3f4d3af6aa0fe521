/*
 * Runs a two-way question. The close and cancel buttons share one handler that closes and then
 * reports the cancel, while OK leaves the dialog open and hands the decision to its callback.
 */
#include "menu/message2_dialog_mng.h"

#include "platform/scene/time.h"
#include "ui/ui_builder.h"

void Message2DialogMng::InitDialog() {
    FixDialog = [this](DialogResult r) { Event(r); };
    HookUpButton(closeCustomButton.get(), &Message2DialogMng::OnClickCloseButton);
    HookUpButton(cancelCustomButton.get(), &Message2DialogMng::OnClickCloseButton);
    HookUpButton(okCustomButton.get(), &Message2DialogMng::OnClickOkButton);
    SetParentBackGroundCloseCallBack();
    ShowMessage();
}

void Message2DialogMng::ShowMessage() {
    ShowLocalizedMessage(messageText.get(), stringKey);
}

void Message2DialogMng::OnClickOkButton() {
    // OK starts no close itself, so this only stops clicks once something else has begun closing
    // the dialog.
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
    // Runs only after the close call, on either branch.
    if (onClickCancelCallback) onClickCancelCallback();
}

void Message2DialogMng::MarkDestructive() {
    _destructive = true;
    if (CustomButton* ok = okCustomButton.get()) ok->SetBaseColor(UiTheme::RED);
}
