/*
 * Describes the overlay as a stretched, tinted image with its click handler on the same object.
 */
#include "ui/background_template.h"

#include "ui/background_mng.h"
#include "ui/ui_builder.h"

TemplateRef MakeBackgroundTemplate() {
    return std::make_shared<Template>("BackGround", [](GameObject& root) {
        root.layer = "UI";
        auto* rt = root.AddComponent<RectTransform>();
        // Negative insets push the edges outward: 600 per side makes the overlay 1200 units wider
        // and taller than its parent.
        rt->Stretch(-OVERLAY_OVERHANG, -OVERLAY_OVERHANG, -OVERLAY_OVERHANG, -OVERLAY_OVERHANG);
        auto* image = root.AddComponent<Image>();
        image->color = UiTheme::OVERLAY;
        root.AddComponent<BackGroundMng>();
    });
}
