#pragma once
// A localised question with OK and cancel. OK only runs its callback (the
// caller closes the dialog if the game goes on); every other way out closes
// and runs the cancel callback.

#include <functional>
#include <string>

#include "menu/message_dialog_mng.h"

class Message2DialogMng : public AbstractDialog {
public:
    // Template values.
    Ref<CustomButton> closeCustomButton;
    Ref<CanvasGroup> canvasGroup;
    Ref<CustomButton> cancelCustomButton;
    Ref<CustomButton> okCustomButton;
    Ref<GameObject> messageText;

    std::string stringKey;
    std::function<void()> onClickCancelCallback;
    std::function<void()> onClickOkCallback;

    void InitDialog() override;
    CustomButton* CancelButton() override { return cancelCustomButton.get(); }
    // A destructive question's OK is never a key's to press: one Return must not delete anything.
    CustomButton* MainButton() override { return _destructive ? nullptr : okCustomButton.get(); }
    // OK undoes something for good (deleting data): it takes the red button style.
    void MarkDestructive();
    bool SetDialogParam(const std::any& param) override { return TakeMessageKey(param, stringKey); }
    void SetParameter(const std::string& param) { stringKey = param; }
    void Event(DialogResult) {}
    void OnClickOkButton();

protected:
    void OnClickCloseButton() override;

private:
    void ShowMessage();
    bool _destructive = false;
};
