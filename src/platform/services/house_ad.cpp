/*
 * Builds the house ads out of scene objects: a coloured background, fruit pictures, a localized
 * message and a badge, arranged for a strip, a card or a panel. Build picks a look by variant
 * number and makes each element through Node, the shared factory for positioned objects.
 * HouseAdMotion then bobs the pictures, finding them by the "adPicture" prefix that Fruit gives
 * their names, so the two must agree. HouseAdReel cycles through the variants in the panel layout
 * by removing the "houseAd" child and building the next one.
 */
#include "platform/services/house_ad.h"

#include <cmath>
#include <string>

#include "platform/render/sprite.h"
#include "platform/scene/time.h"
#include "platform/ui/localization.h"
#include "platform/ui/ui.h"

namespace {

using HouseAd::Node;

constexpr Color INK = Color::Hex(0x5A3A22);
constexpr Color BADGE = Color::Hex(0xF4A340);
constexpr Color RANKING_SKY = Color::Hex(0xBFE3F7);
constexpr Color AVATAR_SKY = Color::Hex(0xF9D5E5);
constexpr float BOB_HEIGHT = 0.08f;  // of a picture's size
constexpr double BOB_SPEED = 4.0;    // radians per second

// The fruits are file names without extension under sprites/fruits/. The members only point at
// their text, so it must be static, as literals are.
struct Look {
    std::string_view key;
    Color sky;
    const char* fruits[3];
};
// A larger VARIANT_COUNT needs a matching entry here: a missing one would be zero-filled, and
// Fruit would build a path from a null name.
constexpr Look LOOKS[HouseAd::VARIANT_COUNT] = {
    {HouseAd::KEY_DAILY_RANKING, RANKING_SKY, {"cherry", "orange", "watermelon"}},
    {HouseAd::KEY_UNLOCK_AVATARS, AVATAR_SKY, {"persimmon", "pineapple", "peach"}},
};

// The text comes from the localization key, not from the caller. The label is returned so that a
// caller can restyle it, as Badge does with its colour.
Text* Label(GameObject& parent, const char* name, std::string_view key, Vector2 anchorMin, Vector2 anchorMax,
            Vector2 pos, Vector2 size, float fontSize) {
    RectTransform* rt = Node(parent, name, anchorMin, anchorMax, pos, size);
    auto* text = rt->gameObject().AddComponent<Text>();
    text->fontSize = fontSize;
    text->bold = true;
    text->color = INK;
    rt->gameObject().AddComponent<LocalizeStringEvent>()->SetEntry(key);
    return text;
}

constexpr float BADGE_ASPECT = 2.6f;  // width / height

// Everything scales with the height: at 52 the badge is 135.2 wide and its text size is about 32.
void Badge(GameObject& parent, Vector2 anchor, Vector2 pos, float height) {
    RectTransform* rt = Node(parent, "adBadge", anchor, anchor, pos, {height * BADGE_ASPECT, height});
    auto* image = rt->gameObject().AddComponent<Image>();
    image->color = BADGE;
    image->cornerRadius = height * 0.3f;
    image->raycastTarget = false;
    Text* text =
        Label(rt->gameObject(), "adBadgeText", HouseAd::KEY_BADGE, {0, 0}, {1, 1}, {}, {}, height * 0.62f);
    text->color = Color::White();
}

void Fruit(GameObject& parent, const char* fruit, int index, Vector2 anchor, Vector2 pos, float size) {
    RectTransform* rt = Node(parent, "adPicture" + std::to_string(index), anchor, anchor, pos, {size, size});
    auto* image = rt->gameObject().AddComponent<Image>();
    image->sprite = Sprite::Load(std::string("sprites/fruits/") + fruit + ".svg", {size, size});
    image->preserveAspect = true;
    image->raycastTarget = false;
}

}  // namespace

namespace HouseAd {

// The meaning of `size` depends on the anchors. Where they coincide it is the actual size; where
// they are apart it is added to the span between them, so {-120, 320} between x anchors 0 and 1 is
// 120 narrower than the parent.
RectTransform* Node(GameObject& parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax,
                    Vector2 pos, Vector2 size) {
    GameObject* o = Scene::Get().CreateObject(name, &parent);
    o->layer = "UI";
    auto* rt = o->AddComponent<RectTransform>();
    rt->SetAnchors(anchorMin, anchorMax);
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return rt;
}

void Build(GameObject& parent, int variant, Layout layout) {
    // In C++ the remainder of a negative number is negative, so the count is added and the
    // remainder taken again: with a count of 2, variant -1 gives -1, then 1.
    const Look& look = LOOKS[((variant % VARIANT_COUNT) + VARIANT_COUNT) % VARIANT_COUNT];
    RectTransform* root = Node(parent, "houseAd", {0, 0}, {1, 1}, {}, {});
    GameObject& o = root->gameObject();
    auto* sky = o.AddComponent<Image>();
    sky->color = look.sky;
    sky->raycastTarget = false;
    o.AddComponent<HouseAdMotion>();
    switch (layout) {
        case Layout::Strip: {  // pictures left, message in the middle, badge right
            constexpr float FIRST = 70, STEP = 92, SIZE = 96, BADGE_X = 100, BADGE_H = 52, GAP = 8;
            sky->cornerRadius = 0;
            for (int i = 0; i < 3; ++i) Fruit(o, look.fruits[i], i, {0, 0.5f}, {FIRST + i * STEP, 0}, SIZE);
            // The message fills what the pictures and the badge leave, so it never runs under either.
            float left = FIRST + 2 * STEP + SIZE / 2 + GAP,
                  right = BADGE_X + BADGE_H * BADGE_ASPECT / 2 + GAP;
            // Here left is 70 + 184 + 48 + 8 = 310 and right is 100 + 67.6 + 8 = 175.6. In a strip
            // 1080 wide the message is 594.4 wide, moved 67.2 to the right, and so runs from 310
            // to 904.4, 8 short of the badge.
            Label(o, "adMessage", look.key, {0, 0}, {1, 1}, {(left - right) / 2, 0}, {-(left + right), -20},
                  52);
            Badge(o, {1, 0.5f}, {-BADGE_X, 0}, BADGE_H);
            break;
        }
        case Layout::Card:  // a big scene: pictures over the message
            sky->cornerRadius = 56;
            // Centres at -260, 0 and 260 with pictures 240 wide leave gaps of 20.
            for (int i = 0; i < 3; ++i)
                Fruit(o, look.fruits[i], i, {0.5f, 0.62f}, {(i - 1) * 260.0f, 0}, 240);
            Label(o, "adMessage", look.key, {0, 0.25f}, {1, 0.25f}, {}, {-120, 320}, 96);
            Badge(o, {0, 1}, {110, -70}, 64);
            break;
        case Layout::Panel:  // a small panel: two pictures and a short message
            sky->cornerRadius = 24;
            // Only the look's first two fruits appear, centred at -32 and 32; at 56 wide they are
            // 8 apart.
            for (int i = 0; i < 2; ++i) Fruit(o, look.fruits[i], i, {0.5f, 0.62f}, {(i - 0.5f) * 64, 0}, 56);
            Label(o, "adMessage", look.key, {0, 0}, {1, 0}, {0, 26}, {-16, 48}, 20);
            Badge(o, {0, 1}, {24, -16}, 22);
            break;
    }
}

}  // namespace HouseAd

void HouseAdMotion::Update() {
    double t = Time::realtimeSinceStartup();
    int i = 0;
    for (GameObject* child : gameObject().children()) {
        if (child->name.rfind("adPicture", 0) != 0) continue;
        auto* rt = child->GetComponent<RectTransform>();
        if (!rt) continue;
        // Each picture keeps its rest height in the first frame it is seen.
        float rest = rt->anchoredPosition.y;
        // The rest height must be stored before the first bob is applied, because from then on the
        // position includes the bob. Entries go by the order of the pictures among the children,
        // so that order has to stay fixed while the ad lives.
        if (_rest.size() <= size_t(i)) _rest.push_back(rest);
        // A picture 240 high swings 19.2 units either way, about once every 1.57 seconds. The 1.3
        // radians between neighbours keep them from moving in step.
        rt->anchoredPosition.y =
            _rest[size_t(i)] + float(std::sin(t * BOB_SPEED + i * 1.3)) * BOB_HEIGHT * rt->sizeDelta.y;
        ++i;
    }
}

void HouseAdReel::OnCreate() {
    Rebuild();
}

void HouseAdReel::Update() {
    // The time counts from the last rebuild, so a long stall moves the reel on by one ad, not by
    // several.
    if (Time::realtimeSinceStartup() - _shownAt < secondsPerAd) return;
    _variant = (_variant + 1) % HouseAd::VARIANT_COUNT;
    Rebuild();
}

void HouseAdReel::Rebuild() {
    // The old ad must be gone before the new one is built, as both are named "houseAd" and the
    // next lookup goes by that name. On the first call there is nothing to remove. The new ad
    // brings its own HouseAdMotion, so no rest heights carry over.
    if (GameObject* old = gameObject().FindChild("houseAd")) DestroyImmediate(old);
    HouseAd::Build(gameObject(), _variant, HouseAd::Layout::Panel);
    _shownAt = Time::realtimeSinceStartup();
}
