/*
 * Handles the buttons of the pause dialog. Continue and quit close it at once, then the stage or
 * the home screen takes over; help opens another dialog and leaves this one open.
 */
#include "menu/pause_dialog_mng.h"

#include "ads/ad_network_mng.h"
#include "gameplay/stage_display_mng.h"
#include "menu/menu_display_mng.h"
#include "platform/scene/time.h"
#include "ui/dialog_mng.h"

void PauseDialogMng::InitDialog() {
    FixDialog = [this](DialogResult r) { Event(r); };
    HookUpButton(quitCustomButton.get(), &PauseDialogMng::OnClickQuitButton);
    HookUpButton(continueCustomButton.get(), &PauseDialogMng::OnClickContinueButton);
    HookUpButton(helpCustomButton.get(), &PauseDialogMng::OnClickHelpButton);
}

void PauseDialogMng::OnClickQuitButton() {
    if (IsClosed()) return;
    // Set before the close, so it is in place when the dialog goes.
    onClickCloseCallback = QuitCallBack;
    OnCloseNoAnimation();
}

void PauseDialogMng::OnClickContinueButton() {
    if (IsClosed()) return;
    OnCloseNoAnimation();
    if (StageDisplayMng* stage = StageDisplayMng::Instance.get()) stage->Pause();
}

void PauseDialogMng::OnClickHelpButton() {
    if (DialogMng* dialogs = DialogMng::Instance.get()) dialogs->GoTo(Consts::DialogType::Help);
}

void PauseDialogMng::QuitCallBack() {
    if (AdNetworkMng* ads = AdNetworkMng::Instance.get()) ads->DestroyBannerAd();
    if (MenuDisplayMng* menu = MenuDisplayMng::Instance.get()) menu->ReturnFromStage();
    // Stands outside the null checks: time must run again even when there is no ad manager or
    // menu.
    Time::SetTimeScale(1);
}
