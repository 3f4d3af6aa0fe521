#pragma once
// How to play. Closes at once (no animation, no callback), so it also closes
// while the game is paused.

#include "ui/abstract_dialog.h"
#include "ui/custom_button.h"

class HelpDialogMng : public AbstractDialog {
public:
    // Template values.
    Ref<CustomButton> closeCustomButton;
    Ref<CanvasGroup> canvasGroup;

    void InitDialog() override;
    CustomButton* CancelButton() override { return closeCustomButton.get(); }
    void Event(DialogResult) {}

protected:
    void OnClickCloseButton() override;

private:
    void SetButtonEvent();
};
