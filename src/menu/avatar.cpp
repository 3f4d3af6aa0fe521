/*
 * Keeps a slot's look and its tap handler in step with the stored unlock record. OnCreate captures
 * the original outline and picture, which the later state changes restore from, so it has to run
 * before Init. Init then picks the handler and tint and marks the slot selected;
 * ReverseSelectedState undoes only the selection.
 */
#include "menu/avatar.h"

#include <cmath>
#include <string>

#include "core/common_data_mng.h"
#include "platform/scene/log.h"

void Avatar::OnCreate() {
    if (Image* outline = GetComponent<Image>()) {
        _outline = Ref<Image>(outline);
        _originalColor = outline->outlineColor;
        _originalDistance = {outline->outlineWidth, -outline->outlineWidth};
    }
    if (GameObject* picture = gameObject().FindChild("image"))
        if (Image* image = picture->GetComponent<Image>()) {
            _originalImage = Ref<Image>(image);
            _originalSprite = image->sprite;
        }
    _customButton = Ref<CustomButton>(GetComponent<CustomButton>());
}

// Leaves the slot selected, so a caller that wants it unselected follows with
// ReverseSelectedState.
void Avatar::Init() {
    SetSprite();
    SetSelectedState();
}

bool Avatar::IsUnlocked() const {
    const CommonDataMng* data = CommonDataMng::Instance.get();
    // A kind with no entry in the dictionary counts as locked, as does a missing CommonDataMng.
    const bool* unlocked = data ? data->unlockInfo.dinosaurUnlockDic.Find(dinosaurType) : nullptr;
    return unlocked && *unlocked;
}

void Avatar::SetSprite() {
    CustomButton* button = _customButton.get();
    // The handler holds a Ref and checks it on each tap, so it does not call into a slot that is
    // gone.
    if (button)
        button->onPointerClickCallback = [self = Ref<Avatar>(this)] {
            if (Avatar* a = self.get()) a->OnClickUnlockAvatar();
        };
    bool unlocked = IsUnlocked();
    Debug::Log("CommonDataMng.Instance.unlockInfo.dinosaurUnlockDic[dinosaurType]: " +
               std::string(unlocked ? "True" : "False") + ", " + std::string(ToString(dinosaurType)));
    Image* image = _originalImage.get();
    if (unlocked) {
        if (image) {
            image->sprite = _originalSprite;
            image->color = Color::White();
        }
    } else {
        // Replaces the unlocked handler set above, so a locked slot never reaches
        // onClickUnlockCallback.
        if (button)
            button->onPointerClickCallback = [self = Ref<Avatar>(this)] {
                if (Avatar* a = self.get(); a && a->onClickLockedCallback) a->onClickLockedCallback(*a);
            };
        if (image) image->color = LOCKED_TINT;
    }
    if (GameObject* lock = lockMark.get()) lock->SetActive(!unlocked);
}

void Avatar::SetSelectedState() {
    _selected = true;
    if (Image* outline = _outline.get()) {
        outline->outlineColor = SELECTED_COLOR;
        outline->outlineWidth = std::fabs(SELECTED_DISTANCE.x);
    }
}

void Avatar::ReverseSelectedState() {
    _selected = false;
    if (Image* outline = _outline.get()) {
        outline->outlineColor = _originalColor;
        // Only x is read back, as a width: a stored {4, -4} gives 4.
        outline->outlineWidth = std::fabs(_originalDistance.x);
    }
}

void Avatar::OnClickUnlockAvatar() {
    Debug::Log("OnClickUnlockAvatar start");
    if (onClickUnlockCallback) onClickUnlockCallback(*this);
}
