#pragma once
// One avatar slot on the home screen: a piece kind shown locked (greyed, with
// a lock; a tap asks what unlocks it) or unlocked (in colour), and selected
// (a bright outline) or not.

#include <functional>

#include "core/consts.h"
#include "platform/ui/ui.h"
#include "ui/custom_button.h"

class Avatar : public Component {
public:
    static constexpr Color SELECTED_COLOR{1.0f, 59 / 255.0f, 233 / 255.0f, 1.0f};
    static constexpr Vector2 SELECTED_DISTANCE{15, -15};
    static constexpr Color LOCKED_TINT{0.45f, 0.42f, 0.40f, 0.55f};

    // Scene values.
    Consts::FruitsType dinosaurType = Consts::FruitsType::Cherry;
    Ref<GameObject> lockMark;  // shown while the kind is locked
    // Runs when the player taps the slot of an unlocked kind.
    std::function<void(Avatar&)> onClickUnlockCallback;
    // Runs when the player taps the slot of a locked kind.
    std::function<void(Avatar&)> onClickLockedCallback;

    // Takes the slot's outline (the Image on its own object), its picture
    // (the Image on the child "image") and its button: add it after them.
    void OnCreate() override;

    void Init();
    void ReverseSelectedState();
    bool IsUnlocked() const;
    bool IsSelected() const { return _selected; }

private:
    void SetSprite();
    void SetSelectedState();
    void OnClickUnlockAvatar();

    Ref<Image> _outline;
    Ref<Image> _originalImage;
    Sprite _originalSprite;
    Ref<CustomButton> _customButton;
    Color _originalColor;
    Vector2 _originalDistance;
    bool _selected = false;
};
