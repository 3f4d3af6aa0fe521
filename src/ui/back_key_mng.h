#pragma once
// The phone's back key asks before quitting: one confirmation above
// everything, whatever is open; further presses are ignored until it is
// dismissed. Escape on the bare desktop home screen asks the same way.

#include "platform/scene/scene.h"

class BackKeyMng : public Component {
public:
    void Update() override;
    bool IsShowingConfirmation() const { return _isShowMessage2Dialog; }
    // Opens the quit confirmation unless it is already open.
    void AskToQuit();

private:
    void OnClickOkCallBack();

    bool _isShowMessage2Dialog = false;
};
