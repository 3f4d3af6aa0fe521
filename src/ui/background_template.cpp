#include "ui/background_template.h"

#include "ui/background_mng.h"
#include "ui/ui_builder.h"

// Reaches well past the safe area so the notch and home-bar strips dim too.
TemplateRef MakeBackgroundTemplate() {
    return std::make_shared<Template>("BackGround", [](GameObject& root) {
        root.layer = "UI";
        auto* rt = root.AddComponent<RectTransform>();
        rt->Stretch(-600, -600, -600, -600);
        auto* image = root.AddComponent<Image>();
        image->color = UiTheme::OVERLAY;
        root.AddComponent<BackGroundMng>();
    });
}
