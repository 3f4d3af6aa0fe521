#pragma once
// Small helpers that templates use to lay out UI: rectangles, rounded
// panels, localised labels and CustomButtons, with one look for the game.

#include <string_view>

#include "platform/ui/localization.h"
#include "platform/ui/ui.h"

class CustomButton;

namespace UiTheme {
inline constexpr Color OVERLAY{0.05f, 0.04f, 0.08f, 0.62f};
inline constexpr Color PANEL = Color::Hex(0xFFF7E8);
inline constexpr Color PANEL_EDGE = Color::Hex(0xE9B872);
inline constexpr Color INK = Color::Hex(0x5A3A22);
inline constexpr Color INK_SOFT = Color::Hex(0x7E5E44);
inline constexpr Color GREEN = Color::Hex(0x5DBB63);
inline constexpr Color ORANGE = Color::Hex(0xF4A340);
inline constexpr Color RED = Color::Hex(0xE4655A);
inline constexpr Color BLUE = Color::Hex(0x5AA6E4);
inline constexpr Color GREY = Color::Hex(0xA99A8C);
inline constexpr float PANEL_RADIUS = 56;
inline constexpr float BUTTON_RADIUS = 64;
inline constexpr float TITLE_SIZE = 84;
inline constexpr float BODY_SIZE = 50;
inline constexpr float BUTTON_TEXT_SIZE = 60;
}  // namespace UiTheme

// Takes the clicks that land on it, so they do not reach the overlay behind.
class ClickBlocker : public Component, public PointerClickHandler {
public:
    void OnPointerClick(const PointerEventData&) override {}
};

namespace UiBuild {

// A child with a RectTransform: centred on `pos` (canvas units) with `size`.
RectTransform* Rect(GameObject& parent, std::string_view name, Vector2 size, Vector2 pos = {});
// A child stretched over its parent with insets (left, bottom, right, top).
RectTransform* Stretched(GameObject& parent, std::string_view name, float l = 0, float b = 0, float r = 0,
                         float t = 0);
// A rounded panel that swallows clicks.
Image* Panel(GameObject& parent, std::string_view name, Vector2 size, Vector2 pos = {},
             Color color = UiTheme::PANEL, float radius = UiTheme::PANEL_RADIUS);
// A label showing `key` of `table` in the selected language.
Text* Label(GameObject& parent, std::string_view name, std::string_view key, Vector2 size, Vector2 pos = {},
            float fontSize = UiTheme::BODY_SIZE, Color color = UiTheme::INK,
            std::string_view table = Localization::DEFAULT_TABLE);
// A pill button with a localised caption, a canvas group to fade and a soft outline.
CustomButton* Button(GameObject& parent, std::string_view name, std::string_view key, Color color,
                     Vector2 size, Vector2 pos = {});
// A round close button marked with a cross.
CustomButton* CloseButton(GameObject& parent, std::string_view name, Vector2 pos, float diameter = 120);

}  // namespace UiBuild
