#pragma once
// One localised message and a button that closes it.

#include <functional>
#include <string>

#include "ui/abstract_dialog.h"
#include "ui/custom_button.h"

// Shared by both message dialogs. The GoTo<T> parameter is the message's
// localisation key; false for a parameter that is not a string.
bool TakeMessageKey(const std::any& param, std::string& stringKey);
// Shows `key` on the LocalizeStringEvent of `messageText`'s label.
void ShowLocalizedMessage(GameObject* messageText, const std::string& key);

class MessageDialogMng : public AbstractDialog {
public:
    // Template values.
    Ref<CustomButton> closeCustomButton;
    Ref<CanvasGroup> canvasGroup;
    Ref<CustomButton> okCustomButton;
    Ref<GameObject> messageText;  // carries the label with its LocalizeStringEvent

    std::string stringKey;
    std::function<void()> onClickCallback;  // after the close has started

    void InitDialog() override;
    CustomButton* CancelButton() override { return closeCustomButton.get(); }
    CustomButton* MainButton() override { return okCustomButton.get(); }
    bool SetDialogParam(const std::any& param) override { return TakeMessageKey(param, stringKey); }
    void SetParameter(const std::string& param) { stringKey = param; }
    void Event(DialogResult) {}
    void OnClickCancelButton();

protected:
    void OnClickCloseButton() override {}

private:
    void ShowMessage();
};
