#pragma once
// The game's one kind of button: springs and fades on press, plays its click
// sound on every release, runs the callbacks that screens assign from code,
// can act as a two-sprite toggle, and can be greyed out and switched off.

#include <functional>
#include <string>
#include <string_view>

#include "core/consts.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

class CustomButton : public Component,
                     public PointerDownHandler,
                     public PointerUpHandler,
                     public PointerClickHandler {
public:
    static constexpr float PRESS_SCALE = 1.2f;
    static constexpr float PRESS_ALPHA = 0.8f;
    static constexpr float ANIM_DURATION = 0.24f;  // seconds
    static constexpr Color DISABLED_COLOR{0.6f, 0.6f, 0.6f, 1};

    std::function<void()> onPointerClickCallback;
    std::function<void()> onPointerDownCallback;
    std::function<void()> onPointerUpCallback;

    // Template values.
    Ref<CanvasGroup> _canvasGroup;
    bool isToggleButton = false;
    Sprite toggleOffSprite;

    void OnCreate() override;
    void OnPointerDown(const PointerEventData&) override;
    void OnPointerUp(const PointerEventData&) override;
    void OnPointerClick(const PointerEventData&) override;
    // A key standing in for a tap: pressed, released and clicked at once, but
    // only when a touch could reach the button. True when it was pressed.
    bool PressByKey();

    void SetClickSound(std::string_view sound) { _clickSound = sound; }
    const std::string& ClickSound() const { return _clickSound; }
    // Off: no press, release or click, grey image, half-transparent label.
    void SetEnabled(bool enabled);
    void SetToggleState(bool state);
    bool IsToggleState() const { return _isToggleState; }

    Color OriginalColor() const { return _originalColor; }
    // The button's own colour (the disabled grey still shows while it is off).
    void SetBaseColor(Color color);

private:
    void SetToggleInfo(const Sprite& sprite, std::string_view stringKey);
    static void SetTextColor(Text* text, float alpha);
    void Animate(float scale, float alpha);

    std::string _clickSound{Consts::SE_BUTTON_CLICK};
    Color _originalColor = Color::White();
    Sprite _toggleOnSprite;
    Sprite _toggleOffSprite;
    bool _isToggleState = false;
    Tween _scaleTween;
    Tween _fadeTween;
};
