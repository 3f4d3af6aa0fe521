#include "menu/pause_dialog_mng.h"

#include "platform/task.h"
#include "platform/time.h"
#include "ui/dialog_mng.h"
#include "ui/display_mng.h"

#if __has_include("gameplay/stage_display_mng.h")
#include "gameplay/stage_display_mng.h"
#define ORCHARD_HAS_STAGE 1
#endif
#if __has_include("gameplay/object_2d_mng.h")
#include "gameplay/object_2d_mng.h"
#define ORCHARD_HAS_PLAYFIELD 1
#endif
#if __has_include("ads/ad_network_mng.h")
#include "ads/ad_network_mng.h"
#define ORCHARD_HAS_ADS 1
#endif
#if __has_include("menu/menu_display_mng.h")
#include "menu/menu_display_mng.h"
#define ORCHARD_HAS_MENU 1
#endif

void PauseDialogMng::InitDialog() {
    FixDialog = [this](DialogResult r) { Event(r); };
    Ref<PauseDialogMng> self(this);
    if (CustomButton* b = quitCustomButton.get())
        b->onPointerClickCallback = [self] {
            if (PauseDialogMng* d = self.get()) d->OnClickQuitButton();
        };
    if (CustomButton* b = continueCustomButton.get())
        b->onPointerClickCallback = [self] {
            if (PauseDialogMng* d = self.get()) d->OnClickContinueButton();
        };
    if (CustomButton* b = helpCustomButton.get())
        b->onPointerClickCallback = [self] {
            if (PauseDialogMng* d = self.get()) d->OnClickHelpButton();
        };
}

void PauseDialogMng::OnClickQuitButton() {
    if (IsClosed()) return;
    onClickCloseCallback = [] { QuitCallBack(); };
    OnCloseNoAnimation();
}

void PauseDialogMng::OnClickContinueButton() {
    if (IsClosed()) return;
    OnCloseNoAnimation();
#ifdef ORCHARD_HAS_STAGE
    if (StageDisplayMng* stage = StageDisplayMng::Instance.get()) stage->Pause();
#endif
}

void PauseDialogMng::OnClickHelpButton() {
    if (DialogMng* dialogs = DialogMng::Instance.get()) dialogs->GoTo(Consts::DialogType::Help);
}

namespace {
// Until there is a home screen to go back to, quitting starts the next round;
// it waits a frame so the old stage is gone before the new one registers.
Task StartNextRound() {
    co_await NextFrame();
    if (DisplayMng* display = DisplayMng::Instance.get())
        display->GoTo(Consts::DisplayType::SingelStage, StageDisplayParam{Consts::StandSize::Normal});
}
}  // namespace

void PauseDialogMng::QuitCallBack() {
#ifdef ORCHARD_HAS_ADS
    if (AdNetworkMng* ads = AdNetworkMng::Instance.get()) ads->DestroyBannerAd();
#endif
#ifdef ORCHARD_HAS_STAGE
    if (StageDisplayMng* stage = StageDisplayMng::Instance.get()) {
        stage->ResetParameter();
        Destroy(&stage->gameObject());
    }
#endif
    bool home = false;
#ifdef ORCHARD_HAS_MENU
    if (MenuDisplayMng* menu = MenuDisplayMng::Instance.get()) {
        menu->gameObject().SetActive(true);
        menu->InitHomeDisplayUpdate();
        home = true;
    }
#endif
    Time::SetTimeScale(1);
#ifdef ORCHARD_HAS_PLAYFIELD
    if (DisplayMng* display = DisplayMng::Instance.get())
        if (Object2DMng* field = display->Object2dMng()) field->ResetParam();
#endif
    if (!home)
        if (DisplayMng* display = DisplayMng::Instance.get()) display->StartTask(StartNextRound());
}
