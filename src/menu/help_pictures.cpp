#include "menu/help_pictures.h"

#include <string>

#include "gameplay/fruits_catalog.h"
#include "ui/ui_builder.h"

namespace HelpPictures {

namespace {

using Kind = Consts::FruitsType;

constexpr Color SKY = Color::Hex(0xDDF1F8);
constexpr Color RED_RING = Color::Hex(0xFF3030);  // the ring on the piece that ended the round

// A sprite centred on `pos` of its parent, canvas units.
Image* Drawing(GameObject& parent, std::string_view name, const std::string& path, Vector2 size,
               Vector2 pos) {
    RectTransform* rt = UiBuild::Rect(parent, name, size, pos);
    auto* image = rt->gameObject().AddComponent<Image>();
    image->sprite = Sprite::Load(path, size);
    image->preserveAspect = true;
    image->raycastTarget = false;
    return image;
}

// The tiles are drawn on a 184 x 136 grid centred on the tile's middle and
// scaled to the tile.
constexpr Vector2 GRID{184, 136};
constexpr float SCALE = TILE.x / GRID.x;

Image* Art(GameObject& tile, std::string_view name, const std::string& path, Vector2 size, Vector2 pos,
           float degrees = 0) {
    Image* image = Drawing(tile, name, path, size * SCALE, pos * SCALE);
    if (degrees != 0) image->transform().SetLocalRotation(degrees);
    return image;
}

Image* Fruit(GameObject& tile, Kind kind, float side, Vector2 pos, float degrees = 0) {
    return Art(tile, std::string("fruit") + std::to_string(int(kind)), FruitsCatalog::ArtPath(kind),
               {side, side}, pos, degrees);
}

// A round button of the stage (its colour and icon) at a tile's scale.
void StageButton(GameObject& tile, const char* icon, Color color, float side, Vector2 pos) {
    side *= SCALE;
    RectTransform* rt = UiBuild::Rect(tile, "button", {side, side}, pos * SCALE);
    auto* disc = rt->gameObject().AddComponent<Image>();
    disc->color = color;
    disc->cornerRadius = side / 2;
    disc->raycastTarget = false;
    Art(rt->gameObject(), "icon", std::string("sprites/ui/") + icon + ".svg", {side * 0.56f, side * 0.56f},
        {});
}

// The hanging piece under the catcher's branch; the finger slides it along
// the arrows and lets go.
void Drag(GameObject& t) {
    Art(t, "catcher", "sprites/stage/catcher.svg", {100, 50}, {0, 40});
    Fruit(t, Kind::Orange, 50, {0, -6});
    Art(t, "dropLine", "sprites/stage/drop_line.svg", {4, 36}, {0, -46});
    Art(t, "arrowLeft", "sprites/help/arrow.svg", {36, 24}, {-56, -6})->transform().SetLocalScale({-1, 1, 1});
    Art(t, "arrowRight", "sprites/help/arrow.svg", {36, 24}, {56, -6});
    Art(t, "hand", "sprites/help/hand.svg", {40, 50}, {44, -40});
}

// Two equal pieces touching become one of the next kind.
void Merge(GameObject& t) {
    Fruit(t, Kind::Strawberry, 44, {-66, 0});
    Fruit(t, Kind::Strawberry, 44, {-26, 0});
    Art(t, "arrow", "sprites/help/arrow.svg", {32, 22}, {12, 0});
    Fruit(t, Kind::Grapes, 56, {56, 0});
}

// Two watermelons that meet leave nothing but the burst.
void Score(GameObject& t) {
    Fruit(t, Kind::Watermelon, 52, {-62, 0});
    Fruit(t, Kind::Watermelon, 52, {-14, 0});
    Art(t, "arrow", "sprites/help/arrow.svg", {30, 20}, {25, 0});
    Art(t, "burst", "sprites/help/burst.svg", {52, 52}, {64, 0});
}

// The hanging piece and the next one trade places through the change button.
void Change(GameObject& t) {
    Fruit(t, Kind::Orange, 48, {-60, 0});
    StageButton(t, "change", UiTheme::BLUE, 54, {0, 0});
    Art(t, "nextBubble", "sprites/ui/next_bubble.svg", {62, 62}, {60, 0});
    Fruit(t, Kind::Cherry, 44, {60, 0});
}

// The hanging piece turning while the rotate button is held.
void Rotate(GameObject& t) {
    Fruit(t, Kind::Pear, 50, {-34, -4}, -35);
    Art(t, "turn", "sprites/help/turn.svg", {104, 104}, {-34, 7});
    StageButton(t, "rotate", UiTheme::GREEN, 54, {52, 0});
}

// A pile up to the dashed line, and the piece that lands on it above the
// line in its red ring.
void GameOver(GameObject& t) {
    // Inset so the floor's ends stay inside the tile's rounded corners.
    Art(t, "floor", "sprites/stage/floor.svg", {GRID.x - 24, 8}, {0, -57});
    Fruit(t, Kind::Melon, 60, {-50, -26});
    Fruit(t, Kind::Pineapple, 56, {12, -28});
    Fruit(t, Kind::Apple, 40, {62, -35});
    Fruit(t, Kind::Peach, 44, {-20, 10});
    Art(t, "deadLine", "sprites/stage/dead_line.svg", {GRID.x - 8, 8}, {0, 26});
    Art(t, "ring", "sprites/stage/halo.svg", {42, 42}, {-20, 45})->color = RED_RING;
    Fruit(t, Kind::Cherry, 34, {-20, 45});
}

}  // namespace

RectTransform* Step(GameObject& row, std::string_view key) {
    struct Picture {
        std::string_view key;
        void (*draw)(GameObject&);
    };
    static constexpr Picture PICTURES[] = {{"HelpDrag", Drag},     {"HelpMerge", Merge},
                                           {"HelpScore", Score},   {"HelpChange", Change},
                                           {"HelpRotate", Rotate}, {"HelpGameOver", GameOver}};
    for (const Picture& p : PICTURES) {
        if (p.key != key) continue;
        RectTransform* rt = UiBuild::Rect(row, "picture" + std::string(key), TILE);
        rt->anchorMin = rt->anchorMax = {0, 0.5f};
        rt->anchoredPosition = {TILE_LEFT + TILE.x / 2, 0};
        auto* tile = rt->gameObject().AddComponent<Image>();
        tile->color = SKY;
        tile->cornerRadius = 26;
        tile->outlineColor = UiTheme::PANEL_EDGE;
        tile->outlineWidth = 3;
        tile->raycastTarget = false;
        p.draw(rt->gameObject());
        return rt;
    }
    return nullptr;
}

float Chain(GameObject& steps, float width) {
    constexpr float HEIGHT = 110, SMALLEST = 34, LARGEST = 76;
    RectTransform* row = UiBuild::Rect(steps, "chainPicture", {width, HEIGHT});
    float step = (width - 40) / float(Consts::FRUITS_TYPE_COUNT);
    // Each kind a little larger than the one before.
    for (int k = 0; k < Consts::FRUITS_TYPE_COUNT; ++k) {
        float t = float(k) / float(Consts::FRUITS_TYPE_COUNT - 1);
        float side = SMALLEST + (LARGEST - SMALLEST) * t;
        Drawing(row->gameObject(), "chain" + std::to_string(k), FruitsCatalog::ArtPath(Kind(k)), {side, side},
                {-width / 2 + 20 + step * (float(k) + 0.5f), 0});
    }
    return HEIGHT;
}

}  // namespace HelpPictures
