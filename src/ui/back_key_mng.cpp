/*
 * Turns a press of the back key into one quit confirmation. Update polls the key; AskToQuit opens
 * a Message2 dialog and hooks its two buttons, OK to quit and Cancel to re-arm. The flag
 * _isShowMessage2Dialog blocks a second dialog, so a path that ends without one has to clear it.
 */
#include "ui/back_key_mng.h"

#include "core/consts.h"
#include "menu/message2_dialog_mng.h"
#include "platform/render/render.h"
#include "platform/scene/input.h"
#include "ui/dialog_mng.h"

void BackKeyMng::Update() {
    if (Input::backKeyDown()) AskToQuit();
}

void BackKeyMng::AskToQuit() {
    if (_isShowMessage2Dialog) return;
    DialogMng* dialogs = DialogMng::Instance.get();
    if (!dialogs) return;
    _isShowMessage2Dialog = true;
    GameObject* go = dialogs->GoTo(Consts::DialogType::Message2, Consts::LOCALIZE_KEY_CONFIRM_QUIT_APP);
    auto* dialog = go ? go->GetComponent<Message2DialogMng>() : nullptr;
    // GoTo can return an empty object when nothing opened, so the component is checked and the
    // flag dropped to let the next press try again.
    if (!dialog) {
        _isShowMessage2Dialog = false;
        return;
    }
    // Re-armed when the confirmation is gone, not when its animated close
    // starts: a press during the close would open a second one.
    dialog->onClickCancelCallback = [self = Ref<BackKeyMng>(this), confirm = Ref<Message2DialogMng>(dialog)] {
        auto rearm = [self] {
            if (BackKeyMng* k = self.get()) k->_isShowMessage2Dialog = false;
        };
        Message2DialogMng* d = confirm.get();
        // A dialog already gone or closed leaves no close to wait for, so the flag clears at once.
        if (d && !d->IsClosed())
            d->onClickCloseCallback = rearm;
        else
            rearm();
    };
    dialog->onClickOkCallback = [self = Ref<BackKeyMng>(this)] {
        if (BackKeyMng* k = self.get()) k->OnClickOkCallBack();
    };
}

void BackKeyMng::OnClickOkCallBack() {
    Application::Quit();
}
