/*
 * Creates the camera and the tree of objects under the play field, then hands the field references
 * to the parts it works with. Both builders take the same View, which keeps the container's walls
 * lined up with the edges of the picture. The field component comes last, when the objects it
 * refers to exist. Some names matter beyond this code, since the replay player finds the game-over
 * line by its name.
 */
#include "gameplay/play_field_builder.h"

#include "gameplay/camera_controller.h"
#include "gameplay/confetti_effect.h"
#include "gameplay/coordinate_utility.h"
#include "gameplay/fruits_catalog.h"
#include "gameplay/game_over_line.h"
#include "gameplay/merge_effect.h"
#include "gameplay/object_2d_mng.h"
#include "gameplay/wall.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

namespace PlayFieldBuilder {

namespace {

using namespace StageLayout;

GameObject* SpriteObject(const char* name, GameObject* parent, const char* art, Vector2 size, int order) {
    GameObject* o = Scene::Get().CreateObject(name, parent);
    auto* r = o->AddComponent<SpriteRenderer>();
    r->sprite = Sprite::Load(art, size);
    r->sortingOrder = order;
    return o;
}

// The collider takes the sprite's size, so what is drawn and what pieces hit are the same
// rectangle.
GameObject* WallObject(const char* name, GameObject* parent, const char* art, Vector2 size, Vector3 at,
                       int order) {
    GameObject* o = SpriteObject(name, parent, art, size, order);
    o->transform.SetPosition(at);
    auto* box = o->AddComponent<BoxCollider2D>();
    box->size = size;
    box->friction = 0.4f;
    o->AddComponent<Wall>();
    return o;
}

}  // namespace

Camera* BuildCamera(const View& view) {
    GameObject* o = Scene::Get().CreateObject("Main Camera");
    o->tag = "MainCamera";
    o->transform.SetPosition(view.cameraPosition);
    auto* camera = o->AddComponent<Camera>();
    camera->orthographicSize = view.orthographicSize;
    camera->backgroundColor = Color::Hex(0xBFE6F5);
    o->AddComponent<CameraController>();
    auto* coords = o->AddComponent<CoordinateUtility>();
    // The coordinate helper is given this camera directly and need not search for one.
    coords->_camera = camera;
    return camera;
}

Object2DMng* BuildPlayField(const View& view, const Settings& settings) {
    Scene& scene = Scene::Get();
    GameObject* root = scene.CreateObject("Object2DMng");

    GameObject* fruitsRoot = scene.CreateObject("fruitsRoot", root);
    GameObject* spawn = scene.CreateObject("instantiateFruitsObject", root);
    spawn->transform.SetPosition({0, SPAWN_Y, 0});

    GameObject* catcher = SpriteObject("catcher", root, "sprites/stage/catcher.svg", {1.8f, 0.9f}, 5);
    catcher->transform.SetPosition({0, CATCHER_Y, 0});
    auto* catcherBody = catcher->AddComponent<Rigidbody2D>();
    // Kinematic, so gravity and the pieces do not push it; MoveCatcher sets its place through the
    // body.
    catcherBody->SetBodyType(RigidbodyType2D::Kinematic);
    // Only sideways: the drag moves it to the piece's point, its height stays.
    catcherBody->SetConstraints(FreezePositionY | FreezeRotation);

    // Each side wall is centred half its width outside the view, which puts its inner face on the
    // view's edge. With a view 12 wide and walls 2 wide, the centres are at -7 and 7 and the faces
    // at -6 and 6.
    float wallY = view.cameraPosition.y;
    WallObject("Wall_Left", root, "sprites/stage/wall.svg", {SIDE_WALL_WIDTH, SIDE_WALL_HEIGHT},
               {-view.width / 2 - SIDE_WALL_WIDTH / 2, wallY, 0}, 6);
    WallObject("Wall_Right", root, "sprites/stage/wall.svg", {SIDE_WALL_WIDTH, SIDE_WALL_HEIGHT},
               {view.width / 2 + SIDE_WALL_WIDTH / 2, wallY, 0}, 6);
    // The floor ends inside the side walls, so nothing slips between them.
    float floorWidth = view.width + SIDE_WALL_WIDTH;
    // With the same numbers the floor is 12 + 2 = 14 wide and runs from -7 to 7, the middle of
    // each wall. Its centre, not its top, lies at safeBottomY.
    GameObject* floor = WallObject("Wall_Bottom", root, "sprites/stage/floor.svg", {floorWidth, FLOOR_HEIGHT},
                                   {0, view.safeBottomY, 0}, 6);
    // Soil under the floor fills a gesture bar's strip down to the screen's edge.
    constexpr float SOIL_DEPTH = 3;
    GameObject* soil = scene.CreateObject("soil", floor);
    // Local to the floor, so it follows the floor's height. For a floor 1 high the centre is at
    // -(1 + 3) / 2 + 0.05 = -1.95 and the soil's top at -0.45, just above the floor's underside at
    // -0.5.
    soil->transform.SetLocalPosition(
        {0, -(FLOOR_HEIGHT + SOIL_DEPTH) / 2 + 0.05f, 0});  // a hair of overlap: no seam
    auto* soilRenderer = soil->AddComponent<SpriteRenderer>();
    soilRenderer->sprite = Sprite::Solid({floorWidth, SOIL_DEPTH});
    soilRenderer->color = Color::Hex(0x93603A);
    soilRenderer->sortingOrder = 6;

    // Only a picture, without a collider; the field's gameOverLine refers to the sensor's
    // component instead. ReplayPlayer::BeginRound looks this object up by name, so the name has to
    // stay the same in both places.
    GameObject* line =
        SpriteObject("gameOverLine", root, "sprites/stage/dead_line.svg", {view.width, 0.12f}, 1);
    line->transform.SetPosition({0, GAME_OVER_LINE_Y, 0});

    // The container is closed and taller than the view, so only a piece
    // squeezed out of it ever reaches the sensor below the screen.
    GameObject* sensor = scene.CreateObject("GameOverSensor", root);
    sensor->transform.SetPosition({0, view.bottomY - SENSOR_DEPTH, 0});
    auto* sensorBox = sensor->AddComponent<BoxCollider2D>();
    // Ten times the view's width, so a piece that leaves far to one side still falls onto it.
    sensorBox->size = {view.width * 10, 1};
    auto* sensorLine = sensor->AddComponent<GameOverLine>();

    GameObject* confetti = scene.CreateObject("gameClearParticle", root);
    confetti->transform.SetPosition({0, view.bottomY + 1, 0});
    auto* effect = confetti->AddComponent<ConfettiEffect>();
    effect->spreadX = view.width / 2;
    // Stays off until ParticleGameClear switches it on.
    confetti->SetActive(false);

    GameObject* merges = scene.CreateObject("mergeEffect", root);
    auto* mergeEffect = merges->AddComponent<MergeEffect>();

    // The spawn point and the catcher must be set before the field's first frame, when it reads
    // their start places; without them ResetParam would write back places that were never read.
    auto* field = root->AddComponent<Object2DMng>();
    field->fruitsList = FruitsCatalog::MakeTemplates();
    field->fruitsRatioList = FruitsCatalog::MakeRatioList();
    field->gameOverLine = sensorLine;
    field->fruitsRoot = fruitsRoot;
    field->instantiateFruitsObject = spawn;
    field->catcher = catcher;
    field->blockSpeed = settings.blockSpeed;
    field->blockGravityScale = settings.blockGravityScale;
    field->blockMass = settings.blockMass;
    field->blockAngularDrag = settings.blockAngularDrag;
    field->gameClearParticle = effect;
    field->mergeEffect = mergeEffect;
    // The floor's centre plus half its height: a centre at -10 and a height of 1 put the top at
    // -9.5. Pieces rest on this line, and GetBlockMaxY returns it for an empty field.
    field->standTopY = view.safeBottomY + FLOOR_HEIGHT / 2;
    // Equals what GetStartInstantiateStandDiff returns until the spawn point is moved.
    field->startInstantiateStandDiff = SPAWN_Y - field->standTopY;
    return field;
}

}  // namespace PlayFieldBuilder
