#pragma once
// Pieces every dialog template shares: the root over the safe area, the
// panel that the close animation scales, the title and the close button in
// the panel's top right corner.

#include <string_view>

#include "platform/ui/ui.h"
#include "ui/background_template.h"
#include "ui/ui_builder.h"

namespace DialogParts {

// The dialog's root covers the safe area (its overlay reaches past it).
inline GameObject& Root(GameObject& root) {
    root.layer = "UI";
    root.AddComponent<RectTransform>()->Stretch(OVERLAY_OVERHANG, OVERLAY_OVERHANG, OVERLAY_OVERHANG,
                                                OVERLAY_OVERHANG);
    return root;
}

// Its "Panel" child, with the canvas group the close animation fades.
inline GameObject& PanelWithGroup(GameObject& root, Vector2 size, Ref<CanvasGroup>& group) {
    Image* panel = UiBuild::Panel(root, "Panel", size);
    group = Ref<CanvasGroup>(panel->gameObject().AddComponent<CanvasGroup>());
    return panel->gameObject();
}

inline Text* Title(GameObject& panel, std::string_view key, float panelHeight, float width = 700) {
    Text* t = UiBuild::Label(panel, "textTitle", key, {width, 120}, {0, panelHeight / 2 - 110},
                             UiTheme::TITLE_SIZE, UiTheme::INK);
    t->bold = true;
    return t;
}

// The round × button in the top right corner of a panel of `panelSize`.
inline CustomButton* CornerCloseButton(GameObject& panel, Vector2 panelSize) {
    return UiBuild::CloseButton(panel, "closeCustomButton", {panelSize.x / 2 - 80, panelSize.y / 2 - 80},
                                110);
}

}  // namespace DialogParts
