#include "menu/save_failure_notice.h"

#include <string>

#include "core/save_mng.h"
#include "platform/scene/log.h"
#include "platform/scene/task.h"
#include "platform/storage/prefs_store.h"
#include "ui/dialog_mng.h"

namespace {

bool gShown = false;

void Show() {
    DialogMng* dialogs = DialogMng::Instance.get();
    if (gShown || !dialogs) return;
    gShown = true;
    Debug::Log("SaveFailureNotice: the player is told that saving fails");
    dialogs->GoTo(Consts::DialogType::Message, std::string(SaveFailureNotice::LOCALIZE_KEY));
}

// A save fails inside the step that opens the next dialog (the round's end
// opens the game end dialog right after storing it): one frame later the
// notice comes over that dialog instead of under it.
Task ShowNextFrame() {
    co_await NextFrame();
    Show();
}

}  // namespace

namespace SaveFailureNotice {

void Install() {
    gShown = false;
    SaveMng::SaveFailedCallBack = [] {
        if (DialogMng* dialogs = DialogMng::Instance.get(); dialogs && !gShown)
            dialogs->StartTask(ShowNextFrame());
    };
    if (PrefsStore::Current().IsFallback()) Show();
}

}  // namespace SaveFailureNotice
