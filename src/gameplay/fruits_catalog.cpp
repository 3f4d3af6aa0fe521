/*
 * Supplies the per-kind data for making pieces: a template with its sprite and builder, and a
 * share of the reference box area. Each template keeps a callback that runs BuildPiece on the root
 * object it is given. Pieces are assembled in sprite units, with no world size set here; the ratio
 * list carries the relative sizes separately.
 */
#include "gameplay/fruits_catalog.h"

#include <algorithm>
#include <string>

#include "gameplay/fruits.h"
#include "gameplay/stage_layout.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

namespace FruitsCatalog {

namespace {

// Indexed by the kind's number, so the order must match Consts::FruitsType; a name out of place
// gives a kind another's drawing.
const char* const ART[Consts::FRUITS_TYPE_COUNT] = {
    "cherry", "strawberry", "grapes",    "orange", "persimmon",  "apple",
    "pear",   "peach",      "pineapple", "melon",  "watermelon",
};

constexpr float HALO_SIZE = 1.2f;     // sprite units
constexpr float GUIDE_WIDTH = 0.05f;  // sprite units; the guide reaches far below any container
constexpr float GUIDE_LENGTH = 30.0f;

void BuildPiece(GameObject& root, Consts::FruitsType type, const Sprite& body) {
    auto* renderer = root.AddComponent<SpriteRenderer>();
    renderer->sprite = body;
    renderer->sortingOrder = 4;
    root.AddComponent<Rigidbody2D>();
    auto* collider = root.AddComponent<CircleCollider2D>();
    collider->radius = COLLIDER_RADIUS;
    collider->friction = 0.35f;
    collider->bounciness = 0.05f;

    Scene& scene = Scene::Get();
    GameObject* halo = scene.CreateObject("astronaut", &root);
    auto* haloRenderer = halo->AddComponent<SpriteRenderer>();
    haloRenderer->sprite = Sprite::Load("sprites/stage/halo.svg", {HALO_SIZE, HALO_SIZE});
    haloRenderer->sortingOrder = 3;

    GameObject* guide = scene.CreateObject("line", &root);
    // The sprite is centred on its object, so moving it down 15, half its length of 30, puts its
    // top at the piece's centre.
    guide->transform.SetLocalPosition({0, -GUIDE_LENGTH / 2, 0});
    auto* guideRenderer = guide->AddComponent<SpriteRenderer>();
    guideRenderer->sprite = Sprite::Load("sprites/stage/drop_line.svg", {GUIDE_WIDTH, GUIDE_LENGTH});
    guideRenderer->sortingOrder = 2;

    auto* fruits = root.AddComponent<Fruits>();
    fruits->fruitsType = type;
    fruits->astronaut = halo;
    fruits->line = guide;
}

}  // namespace

std::string ArtPath(Consts::FruitsType kind) {
    int k = std::clamp(int(kind), 0, Consts::FRUITS_TYPE_COUNT - 1);
    return "sprites/fruits/" + std::string(ART[k]) + ".svg";
}

std::vector<FruitsTemplateRef> MakeTemplates() {
    std::vector<FruitsTemplateRef> list;
    for (int k = 0; k < Consts::FRUITS_TYPE_COUNT; ++k) {
        auto type = Consts::FruitsType(k);
        Sprite body = Sprite::Load(ArtPath(type), {1, 1});
        std::string name(ToString(type));
        // Captured by value, because the callback outlives this pass of the loop.
        list.push_back(std::make_shared<FruitsTemplate>(
            name, type, body, [type, body](GameObject& root) { BuildPiece(root, type, body); }));
    }
    return list;
}

std::vector<Object2DMng::FruitsRatio> MakeRatioList() {
    std::vector<Object2DMng::FruitsRatio> list;
    for (int k = 0; k < Consts::FRUITS_TYPE_COUNT; ++k) {
        float side = REFERENCE_SIDE[k];
        // Squared because the share is an area: a Watermelon of side 5.06 counts about 25.6 square
        // units, a Cherry of 0.92 about 0.85.
        list.push_back({Consts::FruitsType(k), side * side / StageLayout::REFERENCE_BOX_AREA});
    }
    return list;
}

}  // namespace FruitsCatalog
