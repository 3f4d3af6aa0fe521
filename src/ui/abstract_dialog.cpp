#include "ui/abstract_dialog.h"

#include "gameplay/stage_display_mng.h"
#include "ui/background_mng.h"

void AbstractDialog::OnOk() {
    if (_closed) return;
    if (FixDialog) FixDialog(DialogResult::OK);
    RemoveAfterResult();
}

void AbstractDialog::OnCancel() {
    if (_closed) return;
    if (FixDialog) FixDialog(DialogResult::Cancel);
    RemoveAfterResult();
}

void AbstractDialog::OnRetry() {
    if (_closed) return;
    if (StageDisplayMng* stage = StageDisplayMng::Instance.get()) stage->Retry();
    RemoveAfterResult();
}

// An animated close under way has promised its callback; a result reported
// meanwhile cuts the animation short but keeps that promise.
void AbstractDialog::RemoveAfterResult() {
    if (_closing)
        Finish();
    else
        Remove();
}

void AbstractDialog::OnClose(CanvasGroup* canvasGroup) {
    if (_closing || _closed) return;
    if (!canvasGroup) {
        OnCloseNoAnimation();
        return;
    }
    _closing = true;
    _closeTween = Tweens::ScaleTo(&canvasGroup->gameObject(), CLOSE_SWELL_SCALE, CLOSE_SWELL_TIME)
                      .OnComplete([self = Ref<AbstractDialog>(this), group = Ref<CanvasGroup>(canvasGroup)] {
                          AbstractDialog* d = self.get();
                          CanvasGroup* g = group.get();
                          if (d && g) d->OnCloseCompleteFirst(g);
                      });
}

void AbstractDialog::OnCloseCompleteFirst(CanvasGroup* canvasGroup) {
    _closeTween = Tweens::ScaleTo(&canvasGroup->gameObject(), CLOSE_SHRINK_SCALE, CLOSE_SHRINK_TIME)
                      .OnComplete([self = Ref<AbstractDialog>(this)] {
                          if (AbstractDialog* d = self.get()) d->OnCloseCompleteLast();
                      });
}

void AbstractDialog::OnCloseCompleteLast() {
    Finish();
}

// Also cuts an animated close short: the removal and the callback still happen once.
void AbstractDialog::OnCloseNoAnimation() {
    Finish();
}

void AbstractDialog::Finish() {
    if (!Remove()) return;
    if (onClickCloseCallback) {
        auto callback = onClickCloseCallback;  // the callback may replace the field
        callback();
    }
}

bool AbstractDialog::Remove() {
    if (_closed) return false;
    _closeTween.Kill();
    _closed = true;
    _closing = false;
    Destroy();
    return true;
}

void AbstractDialog::Destroy() {
    ::Destroy(&gameObject());
    // Only the overlay goes with the dialog, never a panel it was put under directly.
    GameObject* parent = gameObject().parent();
    if (parent && parent->GetComponent<BackGroundMng>()) ::Destroy(parent);
}

void AbstractDialog::SetParentBackGroundCloseCallBack() {
    GameObject* parent = gameObject().parent();
    BackGroundMng* background = parent ? parent->GetComponent<BackGroundMng>() : nullptr;
    if (!background) return;
    background->onClickCallback = [self = Ref<AbstractDialog>(this)] {
        if (AbstractDialog* d = self.get()) d->RequestClose();
    };
}
