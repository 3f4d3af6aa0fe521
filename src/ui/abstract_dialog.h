#pragma once
// Base of every dialog. A dialog is instantiated inside its own background
// overlay and removes both when it closes: animated (OnClose, 0.3 s of game
// time) or at once (OnCloseNoAnimation), then runs onClickCloseCallback.
// Whatever the number of close requests, the removal is ordered and the
// callback run once.

#include <any>
#include <functional>

#include "platform/tween/tween.h"
#include "platform/ui/ui.h"
#include "ui/custom_button.h"

class AbstractDialog : public Component {
public:
    enum class DialogResult { OK = 0, Cancel = 1, Retry = 2, Close = 3 };

    static constexpr float CLOSE_SWELL_SCALE = 1.2f;
    static constexpr float CLOSE_SWELL_TIME = 0.1f;  // seconds of game time
    static constexpr float CLOSE_SHRINK_SCALE = 0.5f;
    static constexpr float CLOSE_SHRINK_TIME = 0.2f;

    std::function<void(DialogResult)> FixDialog;
    std::function<void()> onClickCloseCallback;

    // Set-up after instantiation: FixDialog, buttons, content.
    virtual void InitDialog() = 0;
    // Takes the parameter of DialogMng::GoTo<T>; false when its type does not fit.
    virtual bool SetDialogParam(const std::any&) { return false; }

    void OnOk();
    void OnCancel();
    void OnRetry();
    void OnClose(CanvasGroup* canvasGroup);
    void OnCloseNoAnimation();

    bool IsClosing() const { return _closing; }
    bool IsClosed() const { return _closed; }

    // What the overlay calls; public so the overlay and tests can reach it.
    void RequestClose() { OnClickCloseButton(); }

    // The buttons a desktop keyboard presses: Escape the close or cancel
    // button, Return and Space the main one. Null: the key does nothing here.
    virtual CustomButton* CancelButton() { return nullptr; }
    virtual CustomButton* MainButton() { return nullptr; }

protected:
    virtual void OnClickCloseButton() = 0;
    void SetParentBackGroundCloseCallBack();
    // A click on `button` runs `handler` of this dialog while the dialog lives.
    template <class D>
    void HookUpButton(CustomButton* button, void (D::*handler)()) {
        if (!button) return;
        button->onPointerClickCallback = [self = Ref<D>(static_cast<D*>(this)), handler] {
            if (D* d = self.get()) (d->*handler)();
        };
    }
    // Removes the dialog and its overlay at the end of the frame: no animation,
    // no callback. False when the removal was already ordered.
    bool Remove();

private:
    void OnCloseCompleteFirst(CanvasGroup* canvasGroup);
    void OnCloseCompleteLast();
    void Destroy();
    void Finish();  // Remove, then onClickCloseCallback
    void RemoveAfterResult();

    bool _closing = false;  // animated close under way
    bool _closed = false;   // removal ordered
    Tween _closeTween;
};
