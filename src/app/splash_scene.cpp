#include "app/game_scene.h"
#include "platform/render/render.h"
#include "platform/ui/localization.h"
#include "platform/ui/ui.h"
#include "ui/ui_builder.h"

// The stage's sky, its hills and the title: cheap to draw (two vector images
// and one label), so the window shows it before anything else loads.
void BuildSplashScene() {
    GameObject* canvas = Scene::Get().CreateObject("Splash");
    canvas->layer = "UI";
    canvas->AddComponent<Canvas>()->drawBehindWorld = true;
    RectTransform* sky = UiBuild::Stretched(*canvas, "sky");
    sky->gameObject().AddComponent<Image>()->sprite = Sprite::Load("sprites/stage/backdrop.svg");
    RectTransform* hills = UiBuild::Stretched(*canvas, "hills");
    hills->SetAnchors({0, 0}, {1, 0});
    hills->pivot = {0.5f, 0};
    hills->sizeDelta = {0, 700};
    hills->gameObject().AddComponent<Image>()->sprite = Sprite::Load("sprites/stage/hills.svg");

    RectTransform* box = UiBuild::Rect(*canvas, "title", {1000, 260}, {0, 420});
    auto* title = box->gameObject().AddComponent<Text>();
    title->fontSize = 150;
    title->bold = true;
    title->color = UiTheme::INK;
    // Saved data is not open yet: the title comes in the system's language.
    title->locale = Application::systemLanguage();
    auto* entry = box->gameObject().AddComponent<LocalizeStringEvent>();
    entry->fixedLocale = title->locale;
    entry->SetEntry("GameTitle");
}
