/*
 * Plays the click sound, then runs the callback if one is set; an inactive overlay ignores clicks.
 */
#include "ui/background_mng.h"

#include "audio/se_manager.h"
#include "core/consts.h"

void BackGroundMng::OnPointerClick(const PointerEventData&) {
    if (!isActiveAndEnabled()) return;
    if (SEManager* se = SEManager::Instance.get()) se->Play(Consts::SE_BUTTON_CLICK);
    if (onClickCallback) onClickCallback();
}
