#pragma once
// Shown over the paused stage: continue, help, or quit the round. The time
// scale is 0 while it is open, so it closes without animation.

#include "ui/abstract_dialog.h"
#include "ui/custom_button.h"

class PauseDialogMng : public AbstractDialog {
public:
    // Template values.
    Ref<CanvasGroup> canvasGroup;
    Ref<CustomButton> quitCustomButton;
    Ref<CustomButton> continueCustomButton;
    Ref<CustomButton> helpCustomButton;

    void InitDialog() override;
    CustomButton* CancelButton() override { return continueCustomButton.get(); }
    CustomButton* MainButton() override { return continueCustomButton.get(); }
    void Event(DialogResult) {}

    void OnClickQuitButton();
    void OnClickContinueButton();
    void OnClickHelpButton();

protected:
    // The overlay is not hooked up: a click on it only plays the click sound.
    void OnClickCloseButton() override {}

private:
    static void QuitCallBack();
};
