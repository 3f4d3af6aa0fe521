// The engine's own check scene: a few labelled circles fall onto a floor, and
// a button changes a label when clicked. Tests drive it through automation.

#include <cstdio>
#include <string>

#include "app/game_scene.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/scene/random.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"

namespace {

// Also sizes the colour table: raising it without adding a colour leaves the new entry 0, which
// CircleSvg turns into black.
constexpr int kCircleCount = 4;
constexpr unsigned kCircleColours[kCircleCount] = {0xE04848, 0xF0A030, 0x60B040, 0x9050D0};

// Keeps a screen label over a world object.
class FollowOnScreen : public Component {
public:
    explicit FollowOnScreen(Ref<GameObject> target) : _target(target) {}

    // The target is looked up again on each call, so once the circle is gone the label simply
    // stays where it was last put. The same holds while there is no main camera.
    void LateUpdate() override {
        GameObject* t = _target.get();
        Camera* cam = Camera::main();
        auto* rt = GetComponent<RectTransform>();
        if (!t || !cam || !rt) return;
        rt->SetScreenPosition(cam->WorldToScreenPoint(t->transform.position()).xy());
    }

private:
    Ref<GameObject> _target;
};

// Counts its clicks and writes the count into a label elsewhere in the scene. The count goes up
// even when the label no longer exists.
class DemoButton : public Component, public PointerClickHandler {
public:
    explicit DemoButton(Ref<GameObject> label) : _label(label) {}

    void OnPointerClick(const PointerEventData&) override {
        ++_clicks;
        if (GameObject* o = _label.get())
            if (auto* text = o->GetComponent<Text>()) text->text = "Clicked " + std::to_string(_clicks);
    }

private:
    Ref<GameObject> _label;
    int _clicks = 0;
};

std::string CircleSvg(unsigned rgb) {
    // Room for the hash sign, six digits and the closing zero: 0xE04848 becomes "#E04848". A value
    // above 0xFFFFFF would need more digits and be cut short.
    char fill[8];
    std::snprintf(fill, sizeof fill, "#%06X", rgb);
    // The outline is centred on the edge of the circle, so the drawing reaches 48 + 1.5 = 49.5
    // from the middle and just fits the 100 by 100 picture.
    return std::string("<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>") +
           "<circle cx='50' cy='50' r='48' fill='" + fill + "' stroke='#202020' stroke-width='3'/></svg>";
}

Text* AddText(GameObject* o, const std::string& s, float size) {
    auto* text = o->AddComponent<Text>();
    text->text = s;
    text->fontSize = size;
    text->color = Color::White();
    return text;
}

}  // namespace

void BuildDemoScene() {
    Scene& scene = Scene::Get();

    GameObject* camObject = scene.CreateObject("Main Camera");
    camObject->tag = "MainCamera";
    camObject->transform.SetPosition({0, 0, -10});
    camObject->AddComponent<Camera>()->orthographicSize = 5;

    // A floor with low walls, so nothing rolls off the screen.
    struct Block {
        const char* name;
        Vector2 at, size;
    };
    // Taken as centre and size, the floor spans x from -2 to 2 with its top at -4 + 0.2 = -3.8.
    // The walls start at that height (-3.2 - 0.6) and their outer sides, at 1.9 + 0.1 = 2, are
    // flush with the floor's ends, so there is no gap at the corners.
    for (const Block& b :
         {Block{"floor", {0, -4}, {4, 0.4f}}, Block{"wallLeft", {-1.9f, -3.2f}, {0.2f, 1.2f}},
          Block{"wallRight", {1.9f, -3.2f}, {0.2f, 1.2f}}}) {
        GameObject* o = scene.CreateObject(b.name);
        o->transform.SetPosition(Vector3(b.at));
        auto* sprite = o->AddComponent<SpriteRenderer>();
        sprite->sprite = Sprite::Solid(b.size);
        sprite->color = Color::Hex(0x8A6A48);
        o->AddComponent<BoxCollider2D>()->size = b.size;  // no body: static
    }

    GameObject* canvasObject = scene.CreateObject("demoCanvas");
    canvasObject->AddComponent<Canvas>();

    for (int i = 0; i < kCircleCount; ++i) {
        // The radii run 0.3, 0.4, 0.5, 0.6.
        float radius = 0.3f + 0.1f * float(i);
        GameObject* circle = scene.CreateObject("circle" + std::to_string(i));
        // Neighbours start 0.8 apart across and 1.2 apart in height. Even if the random shift
        // brings two of them 0.2 closer, their centres are about 1.34 apart, more than the largest
        // sum of radii, 0.5 + 0.6, so no circles overlap at the start.
        circle->transform.SetPosition(
            {-1.2f + 0.8f * float(i) + Random::Range(-0.1f, 0.1f), 1.0f + 1.2f * float(i)});
        auto* sprite = circle->AddComponent<SpriteRenderer>();
        // The picture is sized by the diameter and the collider below by the radius, so what is
        // seen and what collides agree.
        sprite->sprite = Sprite::FromSvg("demo-circle-" + std::to_string(i), CircleSvg(kCircleColours[i]),
                                         {2 * radius, 2 * radius});
        sprite->sortingOrder = 1;
        circle->AddComponent<Rigidbody2D>();
        circle->AddComponent<CircleCollider2D>()->radius = radius;

        // The label is a child of the canvas, not of the circle, so it needs FollowOnScreen to
        // move along. The numbers shown start at 1: circle0 carries "1".
        GameObject* label = scene.CreateObject("label" + std::to_string(i), canvasObject);
        AddText(label, std::to_string(i + 1), 64)->bold = true;
        label->GetComponent<RectTransform>()->sizeDelta = {120, 120};
        label->AddComponent<FollowOnScreen>(Ref<GameObject>(circle));
    }

    GameObject* demoLabel = scene.CreateObject("demoLabel", canvasObject);
    AddText(demoLabel, "Not clicked", 72);
    auto* labelRect = demoLabel->GetComponent<RectTransform>();
    // Label and button both hang from the middle of the top edge, so the 260 units between their
    // offsets stay the same on a screen of any height.
    labelRect->SetAnchors({0.5f, 1}, {0.5f, 1});
    labelRect->anchoredPosition = {0, -300};
    labelRect->sizeDelta = {900, 140};

    GameObject* button = scene.CreateObject("demoButton", canvasObject);
    auto* image = button->AddComponent<Image>();
    image->color = Color::Hex(0x3070D0);
    image->cornerRadius = 40;
    auto* buttonRect = button->GetComponent<RectTransform>();
    buttonRect->SetAnchors({0.5f, 1}, {0.5f, 1});
    buttonRect->anchoredPosition = {0, -560};
    buttonRect->sizeDelta = {600, 180};
    // The label has to exist by now, as the button keeps a reference to it.
    button->AddComponent<DemoButton>(Ref<GameObject>(demoLabel));
    GameObject* buttonText = scene.CreateObject("demoButtonText", button);
    AddText(buttonText, "Tap me", 64);
    buttonText->GetComponent<RectTransform>()->Stretch();
}
