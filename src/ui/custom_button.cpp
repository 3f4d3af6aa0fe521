/*
 * Handles the pointer events of a button: down springs it to the pressed look, up plays the sound
 * and springs it back, and click flips the toggle and then runs the screen's callback. The
 * handlers do nothing while the component is off or inactive. The image's starting colour and
 * sprite are captured in OnCreate and serve later as the enabled colour and the toggle's "on"
 * picture.
 */
#include "ui/custom_button.h"

#include "core/sound_effects.h"
#include "platform/scene/log.h"

void CustomButton::OnCreate() {
    Image* image = GetComponent<Image>();
    if (isToggleButton && image) {
        _toggleOnSprite = image->sprite;
        _toggleOffSprite = toggleOffSprite;
    }
    if (image) _originalColor = image->color;
}

// Unscaled: buttons of the pause dialog must spring while the time scale is 0.
void CustomButton::Animate(float scale, float alpha) {
    // Both running tweens are stopped first, so a quick release does not leave the press spring
    // pulling against the return to 1.
    _scaleTween.Kill();
    _fadeTween.Kill();
    _scaleTween = Tweens::ScaleTo(&gameObject(), scale, ANIM_DURATION).SetEase(Ease::OutCubic).SetUnscaled();
    if (CanvasGroup* group = _canvasGroup.get())
        _fadeTween = Tweens::Fade(group, alpha, ANIM_DURATION).SetEase(Ease::OutCubic).SetUnscaled();
}

void CustomButton::OnPointerDown(const PointerEventData&) {
    if (!isActiveAndEnabled()) return;
    Animate(PRESS_SCALE, PRESS_ALPHA);
    if (onPointerDownCallback) onPointerDownCallback();
}

void CustomButton::OnPointerUp(const PointerEventData&) {
    if (!isActiveAndEnabled()) return;
    SoundEffects::Play(_clickSound);
    Animate(1.0f, 1.0f);
    if (onPointerUpCallback) onPointerUpCallback();
}

void CustomButton::OnPointerClick(const PointerEventData&) {
    if (!isActiveAndEnabled()) return;
    // The state flips before the callback runs, so the callback reads the new value from
    // IsToggleState.
    if (isToggleButton) SetToggleState(!IsToggleState());
    if (onPointerClickCallback) onPointerClickCallback();
}

bool CustomButton::PressByKey() {
    if (!isActiveAndEnabled() || !EventSystem::Reaches(&gameObject())) return false;
    // Down, up and click run in the order of a real tap, so callbacks and sound match; the return
    // spring replaces the press spring at once.
    const PointerEventData tap{};
    OnPointerDown(tap);
    OnPointerUp(tap);
    OnPointerClick(tap);
    return true;
}

void CustomButton::SetBaseColor(Color color) {
    _originalColor = color;
    // While the button is off only the stored colour changes; SetEnabled(true) paints it later.
    if (Image* image = GetComponent<Image>(); image && enabled()) image->color = color;
}

void CustomButton::SetEnabled(bool enabled) {
    Component::SetEnabled(enabled);
    if (Image* image = GetComponent<Image>()) image->color = enabled ? _originalColor : DISABLED_COLOR;
    SetTextColor(gameObject().GetComponentInChildren<Text>(), enabled ? 1.0f : 0.5f);
}

void CustomButton::SetToggleState(bool state) {
    // The state is kept even when its sprite is missing; then only the picture stays as it was.
    _isToggleState = state;
    const Sprite& sprite = state ? _toggleOnSprite : _toggleOffSprite;
    if (!sprite.valid()) {
        Debug::Log(state ? "no sprite for toggle on button" : "no sprite for toggle off button");
        return;
    }
    SetToggleInfo(sprite, "");
}

void CustomButton::SetToggleInfo(const Sprite& sprite, std::string_view) {
    if (Image* image = GetComponent<Image>()) image->sprite = sprite;
}

void CustomButton::SetTextColor(Text* text, float alpha) {
    if (text) text->color.a = alpha;
}
