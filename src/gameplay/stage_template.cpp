/*
 * Builds the stage's interface as a tree of objects and hands its parts to the StageDisplayMng on
 * the root. MakeStageTemplate only wraps BuildStage, so the tree is built when the template is
 * used and not when it is made. The small helpers place each part by an offset from an anchor
 * point, in canvas units with y growing upwards, which is why offsets from the top are negative.
 * BuildStageBackdrop makes the scenery and the banner's band apart from that, under the canvas it
 * is given.
 */
#include "gameplay/stage_template.h"

#include <string>

#include "gameplay/dinosaur_rotation.h"
#include "gameplay/piece_key_control.h"
#include "gameplay/stage_display_mng.h"
#include "gameplay/stage_layout.h"
#include "platform/services/house_ad.h"
#include "platform/ui/ui.h"
#include "ui/custom_button.h"
#include "ui/ui_builder.h"

namespace {

constexpr Color INK = Color::Hex(0x5A3A22);
constexpr Color PANEL = {1, 0.98f, 0.93f, 0.82f};
constexpr Color PANEL_EDGE = Color::Hex(0xE9B872);

// A rectangle pinned by its pivot to an anchor point of its parent.
RectTransform* Node(GameObject& parent, const char* name, Vector2 anchor, Vector2 pivot, Vector2 pos,
                    Vector2 size) {
    GameObject* o = Scene::Get().CreateObject(name, &parent);
    o->layer = "UI";
    auto* rt = o->AddComponent<RectTransform>();
    // With both anchors at one point, sizeDelta is the whole size and a wider parent only moves
    // the anchor. The score panel's anchor and pivot {0, 1} with {36, -160} put its top left
    // corner 36 right of and 160 below the root's.
    rt->SetAnchors(anchor, anchor);
    rt->pivot = pivot;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return rt;
}

// Placed by its middle, unlike Number, whose caller picks the pivot. Presses pass through it, so
// an icon does not take the press meant for its button.
Image* Picture(GameObject& parent, const char* name, const char* art, Vector2 anchor, Vector2 pos,
               Vector2 size) {
    RectTransform* rt = Node(parent, name, anchor, {0.5f, 0.5f}, pos, size);
    auto* image = rt->gameObject().AddComponent<Image>();
    image->sprite = Sprite::Load(art, size);
    image->preserveAspect = true;
    image->raycastTarget = false;
    return image;
}

Text* Number(GameObject& parent, const char* name, Vector2 anchor, Vector2 pivot, Vector2 pos, Vector2 size,
             float fontSize, TextAnchor alignment) {
    RectTransform* rt = Node(parent, name, anchor, pivot, pos, size);
    auto* text = rt->gameObject().AddComponent<Text>();
    text->fontSize = fontSize;
    text->bold = true;
    text->color = INK;
    text->alignment = alignment;
    // A number too long for its box runs on in one line instead of breaking into a second.
    text->wrap = false;
    text->outlineColor = Color::White();
    text->outlineWidth = 4;
    return text;
}

CustomButton* IconButton(GameObject& parent, const char* name, const char* icon, Color color, Vector2 pos,
                         float side) {
    CustomButton* button = UiBuild::Button(parent, name, "", color, {side, side});
    RectTransform* rt = button->GetComponent<RectTransform>();
    // Pivot in the middle so the press spring grows from the centre.
    rt->SetAnchors({1, 1}, {1, 1});
    rt->pivot = {0.5f, 0.5f};
    // pos is the button's top right corner, turned here into its middle. Pause, at (-36, -166)
    // with side 136, gets (-104, -234); its lower edge at -302 then leaves 24 above rotate's top
    // at -326.
    rt->anchoredPosition = {pos.x - side / 2, pos.y - side / 2};
    button->GetComponent<Image>()->cornerRadius = side / 2;
    Picture(button->gameObject(), "icon", icon, {0.5f, 0.5f}, {}, {side * 0.56f, side * 0.56f});
    return button;
}

void BuildStage(GameObject& root, const Ref<GameObject>& gameOverLine) {
    using namespace StageLayout;
    root.layer = "UI";
    root.AddComponent<RectTransform>()->Stretch();

    // Below everything else so the header's buttons take their own presses.
    GameObject* touch = Scene::Get().CreateObject("DinosaurRotation", &root);
    touch->layer = "UI";
    // The top inset keeps the touch area out of the header, whose lowest part, the row of hearts,
    // ends 540 below the top.
    touch->AddComponent<RectTransform>()->Stretch(0, 0, 0, HEADER_HEIGHT);
    // Draws nothing, but gives the touch area a surface for presses to land on.
    touch->AddComponent<Image>()->color = Color::Clear();
    touch->AddComponent<DinosaurRotation>();
    root.AddComponent<PieceKeyControl>()->touchArea = Ref<GameObject>(touch);

    const Vector2 topLeft{0, 1}, top{0.5f, 1}, topRight{1, 1};

    // Score panel: running score, best score under its crown.
    RectTransform* panel = Node(root, "scorePanel", topLeft, {0, 1}, {36, -BANNER_BAND - 10}, {360, 236});
    auto* panelImage = panel->gameObject().AddComponent<Image>();
    panelImage->color = PANEL;
    panelImage->cornerRadius = 44;
    panelImage->outlineColor = PANEL_EDGE;
    panelImage->outlineWidth = 6;
    panelImage->raycastTarget = false;
    Text* score = Number(panel->gameObject(), "textScore", {0, 1}, {0, 1}, {28, -14}, {310, 124}, 104,
                         TextAnchor::MiddleLeft);
    score->text = "0";
    Picture(panel->gameObject(), "crown", "sprites/ui/crown.svg", {0, 1}, {64, -182}, {70, 70});
    Text* best = Number(panel->gameObject(), "textBestScore", {0, 1}, {0, 1}, {112, -146}, {230, 76}, 58,
                        TextAnchor::MiddleLeft);
    best->text = "0";
    // The player's chosen avatar, set by the stage when the round starts.
    Image* avatar = Picture(panel->gameObject(), "imageAvatar", "sprites/fruits/cherry.svg", {0, 1},
                            {312, -182}, {64, 64});

    // Today's rank: hidden until the ranking server has told it.
    RectTransform* rank = Node(root, "rankRoot", topLeft, {0, 1}, {36, -BANNER_BAND - 262}, {190, 84});
    auto* rankImage = rank->gameObject().AddComponent<Image>();
    rankImage->color = PANEL;
    rankImage->cornerRadius = 42;
    rankImage->raycastTarget = false;
    Picture(rank->gameObject(), "trophy", "sprites/ui/trophy.svg", {0, 0.5f}, {48, 0}, {60, 60});
    Text* rankText = Number(rank->gameObject(), "textRank", {0, 0.5f}, {0, 0.5f}, {88, 0}, {90, 70}, 50,
                            TextAnchor::MiddleLeft);
    rankText->text = "-";

    // The looping video-ad panel: a short house ad on a loop.
    RectTransform* video = Node(root, "videoAdRoot", topLeft, {0, 1}, {246, -BANNER_BAND - 262}, {220, 124});
    video->gameObject().AddComponent<HouseAdReel>();

    // Next piece preview.
    RectTransform* next = Node(root, "nextRoot", top, {0.5f, 1}, {0, -BANNER_BAND - 16}, {240, 240});
    auto* bubble = next->gameObject().AddComponent<Image>();
    bubble->sprite = Sprite::Load("sprites/ui/next_bubble.svg", {240, 240});
    bubble->raycastTarget = false;
    Image* preview = Picture(next->gameObject(), "imageNextFruits", "sprites/fruits/cherry.svg", {0.5f, 0.5f},
                             {0, 0}, {168, 168});
    Image* previewStrawberry = Picture(next->gameObject(), "imageNextFruitsStrawberry",
                                       "sprites/fruits/strawberry.svg", {0.5f, 0.5f}, {0, -4}, {150, 150});
    // Both previews sit in the middle of one bubble, so one of them starts hidden.
    previewStrawberry->gameObject().SetActive(false);

    // Buttons on the right: pause above rotate, change to the left of rotate.
    CustomButton* pause = IconButton(root, "buttonPause", "sprites/ui/pause.svg", Color::Hex(0xF4A340),
                                     {-36, -BANNER_BAND - 16}, 136);
    CustomButton* rotate = IconButton(root, "buttonRotation", "sprites/ui/rotate.svg", Color::Hex(0x5DBB63),
                                      {-36, -BANNER_BAND - 176}, 156);
    CustomButton* change = IconButton(root, "buttonChangeFruits", "sprites/ui/change.svg",
                                      Color::Hex(0x5AA6E4), {-212, -BANNER_BAND - 176}, 156);

    RectTransform* badge = Node(change->gameObject(), "badge", {1, 1}, {0.5f, 0.5f}, {-14, -14}, {66, 66});
    auto* badgeImage = badge->gameObject().AddComponent<Image>();
    badgeImage->color = Color::Hex(0xE4655A);
    badgeImage->cornerRadius = 33;
    badgeImage->outlineColor = Color::White();
    badgeImage->outlineWidth = 5;
    badgeImage->raycastTarget = false;
    Text* count = Number(badge->gameObject(), "textChangeFruitsNum", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 2},
                         {66, 66}, 44, TextAnchor::MiddleCenter);
    count->color = Color::White();
    count->outlineWidth = 0;
    // SetupTask itself rewrites this text only for a preset or a saved reward; another round
    // starts from the text given here, so it has to agree with the starting value of
    // fruitsChangeNum.
    count->text = "3";
    // The two extra uses of a round after a watched reward.
    RectTransform* lives = Node(change->gameObject(), "lifeRoot", {0.5f, 0}, {0.5f, 1}, {0, -8}, {120, 50});
    // At 28 either side of the middle, the 48 wide hearts leave a gap of 8. They start hidden, and
    // SetupTask shows whatever is hidden under lifeRoot when a saved reward is used, so nothing
    // else hidden belongs there.
    for (int i = 0; i < 2; ++i) {
        Image* heart = Picture(lives->gameObject(), "life", "sprites/ui/life.svg", {0.5f, 0.5f},
                               {i == 0 ? -28.0f : 28.0f, 0}, {48, 48});
        heart->gameObject().SetActive(false);
    }

    // The first round's hint over the box, until the first piece drops.
    Image* hintPill = UiBuild::Panel(root, "firstRoundHint", {640, 110}, {0, 260}, {1, 1, 1, 0.85f}, 55);
    // The pill lies over the touch area and would otherwise catch the slide it asks for.
    hintPill->raycastTarget = false;
    Text* hintText =
        UiBuild::Label(hintPill->gameObject(), "textFirstRoundHint", "HintSlideThenLetGo", {600, 90});
    hintText->bold = true;
    // Hidden until the stage's OnFirstFrame has looked up whether a first piece was ever dropped.
    hintPill->gameObject().SetActive(false);

    // Added last, when the parts it refers to exist. These fields are its link to the tree, so a
    // new part needs its own assignment here. The buttons get no callbacks yet: InitDisplay sets
    // them.
    auto* stage = root.AddComponent<StageDisplayMng>();
    stage->firstRoundHint = &hintPill->gameObject();
    stage->buttonRotation = rotate;
    stage->buttonChangeFruits = change;
    stage->textChangeFruitsNum = count;
    stage->imageNextFruits = preview;
    stage->imageNextFruitsStrawberry = previewStrawberry;
    stage->buttonPause = pause;
    stage->gameOverLine = gameOverLine;
    stage->textScore = score;
    stage->textBestScore = best;
    stage->imageAvatar = avatar;
    stage->rankRoot = &rank->gameObject();
    stage->textRank = rankText;
    stage->lifeRoot = &lives->gameObject();
    stage->videoAdRoot = &video->gameObject();
}

}  // namespace

TemplateRef MakeStageTemplate(GameObject* gameOverLine) {
    // The lambda runs after this function has returned, so it keeps its own copy of the Ref. The
    // line comes from outside and is not built with the tree, so each stage made from the template
    // shares it.
    Ref<GameObject> line(gameOverLine);
    return std::make_shared<Template>("StageDisplayMng",
                                      [line](GameObject& root) { BuildStage(root, line); });
}

StageBackdrop BuildStageBackdrop(GameObject& canvasBack) {
    StageBackdrop out;
    GameObject* box = Scene::Get().CreateObject("box", &canvasBack);
    box->layer = "UI";
    box->AddComponent<RectTransform>()->Stretch();
    auto* sky = box->AddComponent<Image>();
    sky->sprite = Sprite::Load("sprites/stage/backdrop.svg");
    sky->raycastTarget = false;
    RectTransform* hills = UiBuild::Stretched(*box, "hills");
    // Anchored to both bottom corners, so the width follows the parent, with a sizeDelta of 0
    // adding nothing to it, while the height stays 700 from the bottom edge up. As a child of the
    // box, the hills show and hide with it.
    hills->SetAnchors({0, 0}, {1, 0});
    hills->pivot = {0.5f, 0};
    hills->sizeDelta = {0, 700};
    auto* hillsImage = hills->gameObject().AddComponent<Image>();
    hillsImage->sprite = Sprite::Load("sprites/stage/hills.svg");
    hillsImage->raycastTarget = false;
    out.box = box;

    GameObject* frame = Scene::Get().CreateObject("adsFrame", &canvasBack);
    frame->layer = "UI";
    auto* rt = frame->AddComponent<RectTransform>();
    // Spans the full width at the top edge, as deep as the room the header's offsets leave for the
    // banner.
    rt->SetAnchors({0, 1}, {1, 1});
    rt->pivot = {0.5f, 1};
    rt->sizeDelta = {0, StageLayout::BANNER_BAND};
    auto* band = frame->AddComponent<Image>();
    band->color = {1, 1, 1, 0.35f};
    band->raycastTarget = false;
    out.adsFrame = frame;
    return out;
}
