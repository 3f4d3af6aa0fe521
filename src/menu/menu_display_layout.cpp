/*
 * Builds the home screen in code and hands its parts to MenuDisplayMng. The root and its component
 * are created first, because the later steps store Refs to the objects they make in that
 * component. Positions are offsets from the parent's centre with y pointing up, so the title sits
 * at 930 and the delete button at -1130. Nothing is wired to clicks here; MenuDisplayMng does that
 * once its own setup runs.
 */
#include "menu/menu_display_layout.h"

#include <string>

#include "menu/menu_display_mng.h"
#include "ui/ui_builder.h"

namespace {
using namespace UiTheme;

// Indexed by the numeric value of FruitsType, so the order must follow the enum; a swapped pair
// would show the wrong picture on an avatar.
constexpr const char* FRUIT_ART[Consts::FRUITS_TYPE_COUNT] = {
    "cherry", "strawberry", "grapes",    "orange", "persimmon", "apple",
    "pear",   "peach",      "pineapple", "melon",  "watermelon"};

// A pill button with a picture at its left and a caption beside it.
CustomButton* IconButton(GameObject& parent, const char* name, const char* key, const char* icon, Color color,
                         Vector2 size, Vector2 pos) {
    CustomButton* button = UiBuild::Button(parent, name, key, color, size, pos);
    GameObject& o = button->gameObject();
    // The left inset keeps the caption clear of the picture. At a height of 140 the picture is
    // 86.8 wide and centred 72.8 from the left edge, so it ends at 116.2, and the caption starts
    // at 126.
    if (GameObject* caption = o.FindChild("Text"))
        caption->GetComponent<RectTransform>()->Stretch(size.y * 0.9f, 8, 24, 8);
    RectTransform* pic = UiBuild::Rect(o, "icon", {size.y * 0.62f, size.y * 0.62f});
    // Anchored to the middle of the left edge, so the offset below counts from that edge whatever
    // the button's width.
    pic->anchorMin = pic->anchorMax = {0, 0.5f};
    pic->anchoredPosition = {size.y * 0.52f, 0};
    auto* image = pic->gameObject().AddComponent<Image>();
    image->sprite = Sprite::Load(std::string("sprites/ui/") + icon + ".svg");
    image->preserveAspect = true;
    image->raycastTarget = false;
    return button;
}

void BuildAvatars(GameObject& parent, MenuDisplayMng& menu) {
    constexpr float W = 960, H = 520, SLOT = 140, GAP = 16;
    Image* panel = UiBuild::Panel(parent, "avatarPanel", {W, H}, {0, -40});
    Text* caption = UiBuild::Label(panel->gameObject(), "textAvatars", "Avatars", {W - 80, 80},
                                   {0, H / 2 - 60}, BODY_SIZE, INK_SOFT);
    caption->bold = true;
    // Six slots on the first row, five on the second, centred.
    for (int k = 0; k < Consts::FRUITS_TYPE_COUNT; ++k) {
        // Slot 6 becomes row 1, column 0. Centring uses the row's own count: the first row runs
        // from x = -390 to 390 in steps of 156, the second from -312 to 312, and their y values
        // are 40 and -136.
        int row = k < 6 ? 0 : 1, col = k < 6 ? k : k - 6, inRow = row == 0 ? 6 : 5;
        float x = (float(col) - float(inRow - 1) / 2) * (SLOT + GAP);
        float y = 40 - float(row) * (SLOT + GAP + 20);
        auto type = Consts::FruitsType(k);
        std::string name = "avatar" + std::string(ToString(type));
        CustomButton* slot =
            UiBuild::Button(panel->gameObject(), name, "", Color::Hex(0xFFFFFF), {SLOT, SLOT}, {x, y});
        GameObject& o = slot->gameObject();
        Image* frame = o.GetComponent<Image>();
        frame->cornerRadius = 32;
        frame->outlineColor = PANEL_EDGE;
        frame->outlineWidth = 4;
        RectTransform* pic = UiBuild::Rect(o, "image", {SLOT - 28, SLOT - 28});
        auto* image = pic->gameObject().AddComponent<Image>();
        image->sprite = Sprite::Load(std::string("sprites/fruits/") + FRUIT_ART[k] + ".svg");
        image->preserveAspect = true;
        image->raycastTarget = false;
        // Sits in the lower right corner at (44, -44). Being 64 wide it reaches 76 from the
        // centre, 6 beyond the slot's edge at 70.
        RectTransform* lockRt = UiBuild::Rect(o, "lock", {64, 64}, {SLOT / 2 - 26, -SLOT / 2 + 26});
        auto* lock = lockRt->gameObject().AddComponent<Image>();
        lock->sprite = Sprite::Load("sprites/ui/lock.svg");
        lock->preserveAspect = true;
        lock->raycastTarget = false;
        auto* avatar = o.AddComponent<Avatar>();
        // The type ties the slot to its unlock state and to the saved choice; InitAvatars later
        // compares it with the selected kind.
        avatar->dinosaurType = type;
        avatar->lockMark = Ref<GameObject>(&lockRt->gameObject());
        menu.avatars.push_back(Ref<Avatar>(avatar));
    }
    // Between the second row of slots and the panel's bottom edge.
    Text* hint = UiBuild::Rect(panel->gameObject(), "textUnlockHint", {W - 60, 44}, {0, -H / 2 + 27})
                     ->gameObject()
                     .AddComponent<Text>();
    // No key is given, since OnClickLockedAvatar composes the text. The box spans y = -255 to
    // -211, between the slots' lower edge at -206 and the panel's at -260.
    hint->fontSize = 32;
    hint->bold = true;
    hint->color = INK;
    hint->gameObject().SetActive(false);
    menu.textUnlockHint = Ref<Text>(hint);
}

}  // namespace

MenuDisplayMng* BuildMenuDisplay(GameObject& safeAreaPanel) {
    GameObject* root = Scene::Get().CreateObject("MenuDisplayMng", &safeAreaPanel);
    root->layer = "UI";
    root->AddComponent<RectTransform>()->Stretch();
    auto* menu = root->AddComponent<MenuDisplayMng>();
    // Shares the root object with the menu, whose Update() asks it whether the screen has been
    // drawn before starting setup.
    menu->screenRenderChecker = Ref<ScreenRenderChecker>(root->AddComponent<ScreenRenderChecker>());

    // Title and best score at the top.
    RectTransform* title = UiBuild::Rect(*root, "gameTitle", {900, 260}, {0, 930});
    Text* titleText = UiBuild::Label(title->gameObject(), "textTitle", "GameTitle", {900, 260}, {}, 170, INK);
    titleText->bold = true;
    titleText->outlineColor = Color::White();
    titleText->outlineWidth = 10;
    menu->gameTitle = Ref<GameObject>(&title->gameObject());

    Image* best = UiBuild::Panel(*root, "bestScorePanel", {620, 220}, {0, 560});
    Text* bestCaption = UiBuild::Label(best->gameObject(), "textBestScoreCaption", "BestScore", {560, 70},
                                       {0, 55}, 46, INK_SOFT);
    bestCaption->bold = true;
    // The key is left empty because the text is a number, not a translated string;
    // UpdateBestScoreText replaces the starting zero.
    Text* bestScore = UiBuild::Label(best->gameObject(), "textBestScore", "", {560, 110}, {0, -35}, 96, INK);
    bestScore->bold = true;
    bestScore->text = "0";
    menu->textBestScore = Ref<Text>(bestScore);
    RectTransform* crown = UiBuild::Rect(best->gameObject(), "crown", {90, 90}, {-250, 50});
    auto* crownImage = crown->gameObject().AddComponent<Image>();
    crownImage->sprite = Sprite::Load("sprites/ui/crown.svg");
    crownImage->raycastTarget = false;

    BuildAvatars(*root, *menu);

    // Start, then the row of smaller buttons, then delete at the bottom.
    menu->buttonHomeStart = Ref<CustomButton>(
        IconButton(*root, "buttonHomeStart", "Start", "play", GREEN, {640, 200}, {0, -520}));
    if (GameObject* t = menu->buttonHomeStart->gameObject().FindChild("Text"))
        t->GetComponent<Text>()->fontSize = 84;
    // The two 460 wide buttons at x = -250 and 250 span -480 to -20 and 20 to 480, which leaves a
    // gap of 40 between them.
    menu->buttonSetting = Ref<CustomButton>(
        IconButton(*root, "buttonSetting", "Settings", "gear", BLUE, {460, 140}, {-250, -760}));
    menu->buttonRanking = Ref<CustomButton>(
        IconButton(*root, "buttonRanking", "Ranking", "trophy", ORANGE, {460, 140}, {250, -760}));
    menu->buttonReward = Ref<CustomButton>(IconButton(*root, "buttonReward", "RewardButton", "change",
                                                      Color::Hex(0xB07CE0), {940, 140}, {0, -930}));
    menu->buttonDelete =
        Ref<CustomButton>(UiBuild::Button(*root, "buttonDelete", "DeleteData", GREY, {420, 110}, {0, -1130}));
    // IconButton is not used here, so there is no picture, and the caption keeps the layout
    // UiBuild::Button gave it apart from the font size.
    if (GameObject* t = menu->buttonDelete->gameObject().FindChild("Text"))
        t->GetComponent<Text>()->fontSize = 44;
    return menu;
}
