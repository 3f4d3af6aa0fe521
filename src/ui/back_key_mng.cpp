#include "ui/back_key_mng.h"

#include "core/consts.h"
#include "menu/message2_dialog_mng.h"
#include "platform/render/render.h"
#include "platform/scene/input.h"
#include "ui/dialog_mng.h"

void BackKeyMng::Update() {
    if (!Input::backKeyDown() || _isShowMessage2Dialog) return;
    DialogMng* dialogs = DialogMng::Instance.get();
    if (!dialogs) return;
    _isShowMessage2Dialog = true;
    GameObject* go = dialogs->GoTo(Consts::DialogType::Message2, Consts::LOCALIZE_KEY_CONFIRM_QUIT_APP);
    auto* dialog = go ? go->GetComponent<Message2DialogMng>() : nullptr;
    if (!dialog) {
        _isShowMessage2Dialog = false;
        return;
    }
    dialog->onClickCancelCallback = [self = Ref<BackKeyMng>(this)] {
        if (BackKeyMng* k = self.get()) k->_isShowMessage2Dialog = false;
    };
    dialog->onClickOkCallback = [self = Ref<BackKeyMng>(this)] {
        if (BackKeyMng* k = self.get()) k->OnClickOkCallBack();
    };
}

void BackKeyMng::OnClickOkCallBack() {
    Application::Quit();
}
