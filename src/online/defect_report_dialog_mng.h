#pragma once
// A free-text defect report sent to the ranking server. After the send a
// result panel says whether it arrived; its button, or a short wait, closes the dialog.

#include <functional>
#include <string>

#include "platform/scene/task.h"
#include "platform/ui/ui_input_field.h"
#include "ui/abstract_dialog.h"
#include "ui/custom_button.h"

class DefectReportDialogMng : public AbstractDialog {
public:
    static constexpr float RESULT_SECONDS = 2.5f;  // the result panel, then the dialog closes by itself

    // Template values.
    Ref<CustomButton> closeCustomButton;
    Ref<CanvasGroup> canvasGroup;
    Ref<CustomButton> sendCustomButton;  // enabled only while the text is not empty
    Ref<InputField> inputFieldName;
    Ref<GameObject> sendRootObject;     // the result panel
    Ref<RectTransform> rectBackScreen;  // stretched over the screen while sending, taking every tap
    Ref<Text> sendMessageText;
    Ref<CustomButton> okCustomButton;
    std::function<void()> onClickCallback;  // after a cancel, when set

    void InitDialog() override;
    CustomButton* CancelButton() override { return closeCustomButton.get(); }
    void OnFirstFrame() override;
    void OnClickCancelButton();
    void OnInputValueChangedText(const std::string& newValue);
    // True when the text holds nothing but zero-width spaces.
    bool CheckTextEmpty() const;
    void ChangeSendPopupText(std::string_view key);
    void OnClickSendButton();

protected:
    void OnClickCloseButton() override;

private:
    Task SendReport();
    bool _sending = false;
};
