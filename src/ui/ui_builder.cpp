/*
 * Builds UI objects in layers: Rect creates a named child under a parent, and Panel, Label and
 * Button add their components to what it returns. CloseButton starts from a captionless Button and
 * puts its own text mark on top. The new objects hang in the scene under the given parent, and the
 * returned pointers let the caller adjust them further.
 */
#include "ui/ui_builder.h"

#include <algorithm>

#include "platform/ui/ui_scroll.h"
#include "ui/custom_button.h"

namespace UiBuild {

RectTransform* Rect(GameObject& parent, std::string_view name, Vector2 size, Vector2 pos) {
    GameObject* o = Scene::Get().CreateObject(std::string(name), &parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->sizeDelta = size;
    rt->anchoredPosition = pos;
    o->layer = "UI";
    return rt;
}

RectTransform* Stretched(GameObject& parent, std::string_view name, float l, float b, float r, float t) {
    GameObject* o = Scene::Get().CreateObject(std::string(name), &parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->Stretch(l, b, r, t);
    o->layer = "UI";
    return rt;
}

Image* Panel(GameObject& parent, std::string_view name, Vector2 size, Vector2 pos, Color color,
             float radius) {
    RectTransform* rt = Rect(parent, name, size, pos);
    auto* image = rt->gameObject().AddComponent<Image>();
    image->color = color;
    image->cornerRadius = radius;
    image->outlineColor = UiTheme::PANEL_EDGE;
    image->outlineWidth = 6;
    rt->gameObject().AddComponent<ClickBlocker>();
    return image;
}

Text* Label(GameObject& parent, std::string_view name, std::string_view key, Vector2 size, Vector2 pos,
            float fontSize, Color color, std::string_view table) {
    RectTransform* rt = Rect(parent, name, size, pos);
    auto* text = rt->gameObject().AddComponent<Text>();
    text->fontSize = fontSize;
    text->color = color;
    auto* binding = rt->gameObject().AddComponent<LocalizeStringEvent>();
    // Set before SetEntry, so the key is looked up in the table the caller chose.
    binding->table = std::string(table);
    binding->SetEntry(key);
    return text;
}

CustomButton* Button(GameObject& parent, std::string_view name, std::string_view key, Color color,
                     Vector2 size, Vector2 pos) {
    RectTransform* rt = Rect(parent, name, size, pos);
    GameObject& o = rt->gameObject();
    auto* image = o.AddComponent<Image>();
    image->color = color;
    // The radius is capped at half the height, so the ends stay round on low buttons: a height of
    // 100 gives 50, a height of 160 gives 64.
    image->cornerRadius = std::min(UiTheme::BUTTON_RADIUS, size.y / 2);
    image->outlineColor = {0, 0, 0, 0.12f};
    image->outlineWidth = 4;
    auto* group = o.AddComponent<CanvasGroup>();
    auto* button = o.AddComponent<CustomButton>();
    button->_canvasGroup = Ref<CanvasGroup>(group);
    if (!key.empty()) {
        Text* caption =
            Label(o, "Text", key, {size.x - 40, size.y - 16}, {}, UiTheme::BUTTON_TEXT_SIZE, Color::White());
        caption->bold = true;
        caption->outlineColor = {0, 0, 0, 0.18f};
        caption->outlineWidth = 3;
        // The insets match the size above, 20 + 20 = 40 across and 8 + 8 = 16 down, but a
        // stretched caption also follows later changes of the button's size.
        caption->GetComponent<RectTransform>()->Stretch(20, 8, 20, 8);
    }
    return button;
}

CustomButton* CloseButton(GameObject& parent, std::string_view name, Vector2 pos, float diameter) {
    CustomButton* button = Button(parent, name, "", UiTheme::GREY, {diameter, diameter}, pos);
    GameObject& o = button->gameObject();
    // Button caps the radius at 64, which makes a circle only up to a diameter of 128; setting
    // half the diameter keeps larger buttons round.
    o.GetComponent<Image>()->cornerRadius = diameter / 2;
    RectTransform* mark = Rect(o, "Text", {diameter, diameter});
    auto* cross = mark->gameObject().AddComponent<Text>();
    cross->text = "\xC3\x97";  // multiplication sign
    cross->fontSize = diameter * 0.7f;
    cross->bold = true;
    cross->color = Color::White();
    return button;
}

}  // namespace UiBuild
