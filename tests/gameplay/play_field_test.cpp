// The play field around the rounds: walls from the screen, the reset, the
// game-over sensor, the highest point of the pile; and the camera's follow
// step and coordinate conversions.

#include "gameplay/camera_controller.h"
#include "gameplay/confetti_effect.h"
#include "gameplay/coordinate_utility.h"
#include "gameplay/game_over_line.h"
#include "gameplay/stage_layout.h"
#include "stage_fixture.h"

namespace {

using PlayFieldTest = StageTest;

// Converts through the live main camera, so expected positions follow the screen shape under test
// instead of fixed numbers.
float WorldY(float screenY) {
    return Camera::main()->ScreenToWorldPoint({0, screenY, 0}).y;
}
float WorldX(float screenX) {
    return Camera::main()->ScreenToWorldPoint({screenX, 0, 0}).x;
}

// Restarts the stage for each shape, because the layout is derived from the screen and its safe
// area. The gesture-bar case, for example, has a safe area from 96 to 96 + 2400 = 2496 of 2640
// pixels.
TEST_F(PlayFieldTest, WallsFrameTheScreenAndTheFloorSitsOnTheSafeAreaOnEveryShape) {
    struct Case {
        const char* name;
        GameScreen screen;
    };
    const Case cases[] = {
        {"reference", {1080, 2640, std::nullopt}},
        {"notch and gesture bar", {1080, 2640, Rect{0, 96, 1080, 2400}}},
        {"16:9", {1080, 1920, std::nullopt}},
        {"tall 21:9", {1080, 2520, Rect{0, 60, 1080, 2340}}},
        {"tablet 3:4", {1536, 2048, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(5, c.screen);
        Rect safe = Screen::safeArea();
        auto wall = [&](const char* n) { return field->gameObject().FindChild(n); };
        auto half = [](GameObject* o) { return o->GetComponent<SpriteRenderer>()->bounds().extents; };
        // A strip of each side wall stands inside the screen: the container shows.
        const float shown = StageLayout::SIDE_WALL_SHOWN;
        // Centre plus half width is the left wall's inner face, which must lie the shown strip
        // inside the screen's left edge. The right wall mirrors this with the signs reversed.
        EXPECT_NEAR(wall("Wall_Left")->transform.position().x + half(wall("Wall_Left")).x, WorldX(0) + shown,
                    1e-3f);
        EXPECT_NEAR(wall("Wall_Right")->transform.position().x - half(wall("Wall_Right")).x,
                    WorldX(float(c.screen.width)) - shown, 1e-3f);
        // The floor is placed by its position, not its top edge, so no half height enters here.
        EXPECT_NEAR(Floor()->transform.position().y, WorldY(safe.y), 1e-3f);
        // The labels start at the safe area's top, and the world is pinned there too.
        EXPECT_NEAR(WorldY(safe.y + safe.height), 13.2f, 1e-3f);
        // The hanging piece sits between the touch area's top and the line.
        float touchTop = WorldY(safe.y + safe.height) - 6.0f;
        Fruits* hanging = HeadlessGame::HangingPiece();
        Bounds b = hanging->GetComponent<SpriteRenderer>()->bounds();
        // With the safe area's top at 13.2, touchTop is 7.2, so the piece's top must stay under
        // 7.7 while its bottom clears the line.
        EXPECT_LT(b.max().y, touchTop + 0.5f);
        EXPECT_GT(b.min().y, stage->GameOverLine()->transform.position().y);
        // A Watermelon fits twice across the container.
        Fruits* big = HangKind(F::Watermelon);
        // Four half widths are two full Watermelons, measured against the whole screen width, wall
        // strips included.
        EXPECT_LT(4 * half(&big->gameObject()).x, WorldX(float(c.screen.width)) - WorldX(0));
    }
    auto lines = Debug::TakeLines();
    EXPECT_GE(CountLines(lines, "Wall_Bottom newPosition.y: "), 1);
}

// Every piece of state is disturbed first and checked to be so, because a reset of an untouched
// field would prove nothing. The spawn's start is read before the first drop for the same reason.
TEST_F(PlayFieldTest, ResetRemovesEveryPieceAndRestoresSpawnCatcherAndEffect) {
    GameObject* spawn = field->InstantiateFruitsObject();
    GameObject* catcher = field->Catcher();
    Vector3 spawnStart = spawn->transform.position();
    AutoPlayer::DropAt(-2);
    AutoPlayer::PressAndDragTo(3);
    AutoPlayer::Release();
    field->MoveInstantiateFruitsObject(1.5f);
    // The move is relative: 1.5 is added to the height the spawn already had. Its x differs only
    // because of the drag.
    EXPECT_NEAR(spawn->transform.position().y, spawnStart.y + 1.5f, 1e-5f);
    EXPECT_NE(spawn->transform.position().x, spawnStart.x) << "it followed the catcher";
    EXPECT_NE(catcher->transform.position().x, 0.0f);
    field->ParticleGameClear();
    EXPECT_TRUE(field->gameClearParticle->gameObject().activeSelf());
    EXPECT_TRUE(field->gameClearParticle->IsPlaying());

    // The stage's reset: the catcher's breathing stops, then the field resets.
    stage->ResetParameter();
    // Gives the removed pieces a frame to leave the root before its children are counted.
    HeadlessGame::Frames(1);

    EXPECT_TRUE(field->FruitsRoot()->children().empty());
    EXPECT_EQ(spawn->transform.position(), spawnStart);
    EXPECT_EQ(catcher->transform.position(), (Vector3{0, StageLayout::CATCHER_Y, 0}));
    EXPECT_EQ(catcher->transform.localScale(), Vector3::One());
    EXPECT_FALSE(field->gameClearParticle->gameObject().activeSelf());
}

// Calls the sensor's contact handler directly while time stands still, so the hanging piece cannot
// move or be replaced between the two contacts.
TEST_F(PlayFieldTest, SensorRemovesAnyPieceThatReachesItAndRunsTheGameOverTest) {
    Time::SetTimeScale(0);
    Fruits* landed = Landed(F::Cherry, {0, -10});
    // Drops the log lines of the set-up so the counts below cover only the sensor's contacts.
    Debug::TakeLines();
    GameOverLine* sensor = field->GameOverLine();
    // Camera and spawn are noted because the contact does reach MoveCamera; without a reference
    // height that call must leave both exactly where they were.
    Vector3 camera = Camera::main()->transform().position();
    Vector3 spawn = field->InstantiateFruitsObject()->transform.position();

    Collision2D wall;
    wall.gameObject = Floor();
    sensor->OnContactBegin(wall);
    EXPECT_FALSE(Floor()->isPendingDestroy()) << "only pieces count";

    Collision2D hit;
    hit.gameObject = &landed->gameObject();
    sensor->OnContactBegin(hit);
    EXPECT_TRUE(landed->gameObject().isPendingDestroy());
    // The hanging piece is above the line: the test ends the round.
    EXPECT_TRUE(stage->endGame);
    auto lines = Debug::TakeLines();
    EXPECT_EQ(CountLines(lines, "collision.gameObject: Cherry"), 1);
    EXPECT_EQ(CountLines(lines, "MoveCamera"), 1);
    EXPECT_EQ(CountLines(lines, "GetAddHeight"), 0) << "no reference height: no follow";
    HeadlessGame::Frames(1);
    EXPECT_TRUE(Released(F::Cherry).empty());
    EXPECT_EQ(Camera::main()->transform().position(), camera);
    EXPECT_EQ(field->InstantiateFruitsObject()->transform.position(), spawn);
}

// The hanging piece's top is a lower bound, not an exact value, since another piece may reach
// higher. After the drop the new hanging piece has to count in the same way.
TEST_F(PlayFieldTest, PileTopCountsTheHangingPiece) {
    Fruits* hanging = HeadlessGame::HangingPiece();
    float top = hanging->GetComponent<SpriteRenderer>()->bounds().max().y;
    EXPECT_GE(field->GetBlockMaxY(), top);
    AutoPlayer::DropAt(0);
    EXPECT_GE(field->GetBlockMaxY(),
              HeadlessGame::HangingPiece()->GetComponent<SpriteRenderer>()->bounds().max().y);
    EXPECT_NEAR(field->GetStartInstantiateStandDiff(), field->startInstantiateStandDiff, 1e-4f);
}

// AddHeight is static and works from its input alone, so these cases need no running stage.
TEST(CameraFollow, AddHeightFollowsThePileOnlyWithAReferenceHeight) {
    using In = CameraController::FollowInput;
    struct Case {
        const char* name;
        In in;
        float expected;
    };
    // spawn 5.6, screen centre 0, stand 6 below the spawn at start.
    const Case cases[] = {
        {"no reference height", {0, 5.0f, 5.6f, 0, 8, 6, 0, 0}, 0},
        {"pile reaches the spawn: top to the centre", {3, 5.0f, 5.6f, 0, 6, 6, 0, 0}, 5.0f},
        {"pile dropped, spawn raised: down by the drop", {-1, -4, 5.6f, 0, 8, 6, 0, 3}, -3},
        {"down no further than the start", {-1, -6, 5.6f, 0, 8, 6, 0, 2}, -2},
        {"spawn not raised: stay", {-1, -4, 5.6f, 0, 6, 6, 0, 3}, 0},
        {"pile above the centre: stay", {4, 2, 5.6f, 0, 8, 6, 0, 3}, 0},
        {"pile not below the reference: stay", {-5, -4, 5.6f, 0, 8, 6, 0, 3}, 0},
    };
    // In the third row the pile's top is -4 against a reference of -1, a drop of -3, which the
    // last field, 3, just allows. In the fourth the drop is -5, but the last field, 2, holds it at
    // -2.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CameraController::AddHeight(c.in, false), c.expected) << c.name;
}

TEST_F(PlayFieldTest, ConversionsThroughThePlayCamera) {
    CoordinateUtility* coords = CoordinateUtility::Instance.get();
    ASSERT_NE(coords, nullptr);
    Camera* cam = Camera::main();
    float ortho = cam->orthographicSize;
    Vector3 c = cam->transform().position();
    // The orthographic size is half the view's height, and the width follows from the aspect
    // ratio: a size of 13.2 would give 13.2 * 1080 / 2640 = 5.4.
    float halfWidth = ortho * 1080.0f / 2640.0f;
    Vector2 bottomLeft = coords->ScreenToWorldPoint(Vector2{0, 0});
    Vector2 topRight = coords->ScreenToWorldPoint(Vector2{1080, 2640});
    EXPECT_NEAR(bottomLeft.x, c.x - halfWidth, 1e-3f);
    EXPECT_NEAR(bottomLeft.y, c.y - ortho, 1e-3f);
    EXPECT_NEAR(topRight.x, c.x + halfWidth, 1e-3f);
    EXPECT_NEAR(topRight.y, c.y + ortho, 1e-3f);
    // Goes to pixels and back, so the two conversions must be inverses whatever pixel lies
    // between.
    Vector2 back = coords->WorldToScreenPoint(Vector2{1.25f, -3.5f});
    Vector2 again = coords->ScreenToWorldPoint(back);
    EXPECT_NEAR(again.x, 1.25f, 1e-3f);
    EXPECT_NEAR(again.y, -3.5f, 1e-3f);
    EXPECT_EQ(coords->ScreenToWorldPoint(Vector3{10, 20, 7}).z, 7.0f) << "depth passes through";

    // The screen centre follows the camera.
    EXPECT_NEAR(CommonDataMng::Instance->ScreenCenter().y, c.y, 1e-3f);
    // Raised by hand to show that the centre is taken from the camera's present position.
    // ResetParam must then bring back the starting position, compared exactly.
    cam->transform().SetPosition({c.x, c.y + 2, c.z});
    EXPECT_NEAR(CommonDataMng::Instance->GetScreenCenter().y, c.y + 2, 1e-3f);
    CameraController::Instance->ResetParam();
    EXPECT_EQ(cam->transform().position(), c);
}

}  // namespace
