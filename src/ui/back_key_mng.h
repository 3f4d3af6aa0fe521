#pragma once
// The platform back key (Escape on the desktop) asks before quitting: one
// confirmation above everything, whatever is open; further presses are
// ignored until it is dismissed.

#include "platform/scene/scene.h"

class BackKeyMng : public Component {
public:
    void Update() override;
    bool IsShowingConfirmation() const { return _isShowMessage2Dialog; }

private:
    void OnClickOkCallBack();

    bool _isShowMessage2Dialog = false;
};
