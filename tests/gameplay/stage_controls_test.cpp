// The player's controls on the running stage, through real touches: drag and
// release on the touch area, the rotate, change and pause buttons; and the
// piece draw, preview and scaling behind them.

#include <cmath>
#include <map>
#include <set>

#include "core/save_mng.h"
#include "gameplay/stage_layout.h"
#include "menu/pause_dialog_mng.h"
#include "platform/app/app.h"
#include "platform/scene/random.h"
#include "stage_fixture.h"
#include "ui/custom_button.h"

namespace {

using StageControlsTest = StageTest;

// World x of the wall's inner face at the screen's left (0) or right edge:
// a strip of the wall stands inside the screen.
float EdgeX(float screenX) {
    float x = Camera::main()->ScreenToWorldPoint({screenX, 0, 0}).x;
    return screenX > 0 ? x - StageLayout::SIDE_WALL_SHOWN : x + StageLayout::SIDE_WALL_SHOWN;
}

TEST_F(StageControlsTest, PieceFollowsTheFingerOneToOneAndStopsAtTheScreenEdges) {
    Fruits* piece = HeadlessGame::HangingPiece();
    GameObject* catcher = field->Catcher();
    float hangY = piece->transform().position().y;
    float half = piece->GetComponent<SpriteRenderer>()->bounds().extents.x;

    // The first move of a new piece is measured from the world origin: it lands under the finger.
    AutoPlayer::PressAndDragTo(-1.5f);
    HeadlessGame::Frames(1);
    EXPECT_NEAR(piece->transform().position().x, -1.5f, 1e-3f);
    EXPECT_NEAR(piece->transform().position().y, hangY, 1e-4f) << "it hangs at its height";
    EXPECT_NEAR(catcher->transform.position().x, -1.5f, 1e-3f);

    struct Step {
        float fingerX;
        float expected;
    };
    const Step steps[] = {
        {1.0f, 1.0f}, {-30.0f, EdgeX(0) + half}, {30.0f, EdgeX(float(Screen::width())) - half}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.fingerX);
        Vector2 screen = HeadlessGame::ScreenOf({s.fingerX, AutoPlayer::TOUCH_Y});
        Input::FeedPointer(Input::PointerPhase::Move, screen);
        HeadlessGame::Frames(2);
        EXPECT_NEAR(piece->transform().position().x, s.expected, 2e-3f);
        EXPECT_NEAR(catcher->transform.position().x, s.expected, 2e-3f);
    }
    EXPECT_TRUE(piece->IsTapping());
    EXPECT_FALSE(piece->IsReleaseTouch());
    AutoPlayer::Release();
    EXPECT_TRUE(piece->IsReleaseTouch());
}

TEST_F(StageControlsTest, ReleasedPieceFallsFromWhereItHungAndItsFirstContactBringsTheNext) {
    Fruits* piece = HeadlessGame::HangingPiece();
    AutoPlayer::DropAt(-2.0f);
    Fruits* next = HeadlessGame::HangingPiece();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, piece);
    EXPECT_NEAR(piece->transform().position().x, -2.0f, 0.05f) << "fell straight down onto the empty floor";
    float floorTop = Floor()->GetComponent<SpriteRenderer>()->bounds().max().y;
    EXPECT_LT(piece->transform().position().y, floorTop + 2);
    EXPECT_FALSE(piece->IsTapping());

    // A press while the dropped piece falls moves nothing: the press goes to
    // the falling piece, which no longer drags.
    Fruits* falling = next;
    AutoPlayer::DropAt(2.0f, 0);
    float x = falling->transform().position().x;
    AutoPlayer::PressAndDragTo(-3.0f);
    HeadlessGame::Frames(2);
    EXPECT_NEAR(falling->transform().position().x, x, 0.05f);
}

// Press, one move, release on the very next frame: the move is still pending
// when the release frees the piece. It must fall from where it hung, also
// after a long drag whose last move had the finger far above or below.
TEST_F(StageControlsTest, QuickReleaseLetsThePieceFallFromItsHangingPlace) {
    struct Case {
        const char* what;
        float dragFirstTo;  // NAN: no earlier drag
        float fingerY;      // world y of the last move
    };
    for (Case c : {Case{"press, move, release", NAN, -10.0f}, Case{"flick up after a drag", 1.5f, 9.0f},
                   Case{"flick down after a drag", -1.5f, -12.0f}}) {
        SCOPED_TRACE(c.what);
        Start();
        Fruits* piece = HeadlessGame::HangingPiece();
        Vector3 hang = piece->transform().position();
        Vector2 press = HeadlessGame::ScreenOf({0, AutoPlayer::TOUCH_Y});
        Input::FeedPointer(Input::PointerPhase::Down, press);
        HeadlessGame::Frames(1);
        if (!std::isnan(c.dragFirstTo)) {
            Input::FeedPointer(Input::PointerPhase::Move, HeadlessGame::ScreenOf({c.dragFirstTo, 0}));
            HeadlessGame::Frames(3);
            hang = piece->transform().position();
            ASSERT_NEAR(hang.x, c.dragFirstTo, 1e-3f);
        }
        Vector2 flick = HeadlessGame::ScreenOf({hang.x + 2, c.fingerY});
        Input::FeedPointer(Input::PointerPhase::Move, flick);
        HeadlessGame::Frames(1);
        Input::FeedPointer(Input::PointerPhase::Up, flick);
        HeadlessGame::Frames(1);
        ASSERT_TRUE(piece->IsReleaseTouch());
        // (within the release's tiny seeded nudge)
        float nudge = Fruits::DROP_NUDGE * piece->GetComponent<SpriteRenderer>()->bounds().extents.x + 1e-3f;
        EXPECT_NEAR(piece->transform().position().x, hang.x, nudge) << "the pending move was dropped";
        EXPECT_NEAR(piece->transform().position().y, hang.y, 0.05f) << "no jump at the release";
        EXPECT_NEAR(field->Catcher()->transform.position().x, piece->transform().position().x, 1e-3f)
            << "the catcher stays with it";
        float y = piece->transform().position().y;
        for (int f = 0; f < 10; ++f) {
            HeadlessGame::Frames(1);
            float now = piece->transform().position().y;
            EXPECT_LE(now, y + 1e-4f);
            EXPECT_GT(now, y - 0.5f) << "frame " << f << ": it falls, it does not jump";
            y = now;
        }
    }
}

// The finger's displacement moves the piece one to one whatever the frame took.
TEST_F(StageControlsTest, AHitchFrameKeepsThePieceUnderTheFinger) {
    Fruits* piece = HeadlessGame::HangingPiece();
    AutoPlayer::PressAndDragTo(-1.0f);
    HeadlessGame::Frames(1);
    ASSERT_NEAR(piece->transform().position().x, -1.0f, 1e-3f);
    for (double hitch : {0.25, 0.005}) {
        SCOPED_TRACE(hitch);
        float target = piece->transform().position().x + 1.0f;
        Input::FeedPointer(Input::PointerPhase::Move, HeadlessGame::ScreenOf({target, AutoPlayer::TOUCH_Y}));
        App::Tick(hitch);
        HeadlessGame::Frames(1);
        EXPECT_NEAR(piece->transform().position().x, target, 2e-3f);
    }
}

// A press that began while the last piece was falling lets go of that piece
// only; the piece that came in meanwhile waits for its own press.
TEST_F(StageControlsTest, ReleaseOfAPressOnTheFallingPieceLeavesTheNextHanging) {
    Fruits* first = HeadlessGame::HangingPiece();
    AutoPlayer::DropAt(0, 0);  // released, still falling
    ASSERT_TRUE(first->IsReleaseTouch());
    Vector2 press = HeadlessGame::ScreenOf({2, AutoPlayer::TOUCH_Y});
    Input::FeedPointer(Input::PointerPhase::Down, press);
    HeadlessGame::Frames(1);
    ASSERT_TRUE(HeadlessGame::FramesUntil([] { return HeadlessGame::HangingPiece() != nullptr; }, 300));
    Fruits* next = HeadlessGame::HangingPiece();
    Input::FeedPointer(Input::PointerPhase::Up, press);
    HeadlessGame::Frames(3);
    EXPECT_EQ(HeadlessGame::HangingPiece(), next) << "the new piece was not dropped";
    EXPECT_FALSE(next->IsTapping());
    AutoPlayer::DropAt(1);
    EXPECT_TRUE(next->IsReleaseTouch()) << "its own press drops it";
}

// After a drop at either side the next piece comes in under the catcher,
// inside the screen, however large it is.
TEST_F(StageControlsTest, NextPieceHangsFromTheCatcherAfterADropAtTheEdge) {
    for (float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side);
        Start();
        AutoPlayer::View v = AutoPlayer::Look();
        AutoPlayer::DropAt(side > 0 ? v.maxX : v.minX);
        Fruits* next = HeadlessGame::HangingPiece();
        ASSERT_NE(next, nullptr);
        Vector3 p = next->transform().position();
        EXPECT_NEAR(field->Catcher()->transform.position().x, p.x, 1e-3f);
        EXPECT_NEAR(field->InstantiateFruitsObject()->transform.position().x, p.x, 1e-3f);
        float half = next->GetComponent<SpriteRenderer>()->bounds().extents.x;
        EXPECT_GE(p.x - half, EdgeX(0) - 1e-3f);
        EXPECT_LE(p.x + half, EdgeX(float(Screen::width())) + 1e-3f);
        EXPECT_GT(p.x * side, 0) << "it comes in on the side of the last drop";
        // A tap without a move drops it straight below the catcher.
        Vector2 tap = HeadlessGame::ScreenOf({0, AutoPlayer::TOUCH_Y});
        Input::FeedPointer(Input::PointerPhase::Down, tap);
        HeadlessGame::Frames(1);
        Input::FeedPointer(Input::PointerPhase::Up, tap);
        HeadlessGame::Frames(3);
        EXPECT_TRUE(next->IsReleaseTouch());
        EXPECT_NEAR(next->transform().position().x, p.x, 0.05f);
    }
}

TEST_F(StageControlsTest, RotateButtonTurnsTheCurrentPieceClockwiseWhileHeld) {
    Fruits* piece = HeadlessGame::HangingPiece();
    Vector2 button = CenterOf(&stage->buttonRotation->gameObject());
    Input::FeedPointer(Input::PointerPhase::Down, button);
    HeadlessGame::Frames(30);  // the press frame turns it too: 30 frames of 1/30 s
    Input::FeedPointer(Input::PointerPhase::Up, button);
    HeadlessGame::Frames(1);
    EXPECT_FALSE(stage->_isButtonPressed);
    EXPECT_NEAR(piece->transform().rotation(), -60.0f, 0.1f);
    HeadlessGame::Frames(15);
    EXPECT_NEAR(piece->transform().rotation(), -60.0f, 0.1f) << "the frozen body keeps the turn";
    EXPECT_FALSE(piece->IsReleaseTouch()) << "the button takes its own press";

    // Also after the release, until the first contact.
    AutoPlayer::PressAndDragTo(0);
    AutoPlayer::Release();
    stage->OnClickRotaionButton();
    HeadlessGame::Frames(3);
    EXPECT_LT(piece->transform().rotation(), -62.0f);
}

// Another copy on the same data used two of the rewarded rounds meanwhile:
// the next round here takes one off what is stored, not off what it loaded.
TEST_F(StageControlsTest, RewardedRoundIsTakenOffTheStoredCount) {
    Start(5, {}, [] { SaveMng::SaveClass(Consts::SAVE_CHANGE_BLOCK_NUM_INFO, ChangeFruitsNumInfo{4}); });
    ASSERT_EQ(CommonDataMng::Instance->fruitsNumInfo.restPlayNum, 3);
    SaveMng::SaveClass(Consts::SAVE_CHANGE_BLOCK_NUM_INFO, ChangeFruitsNumInfo{1});
    stage->GameOver();
    stage->Retry();
    HeadlessGame::Frames(2);
    stage = HeadlessGame::Stage();
    EXPECT_EQ(stage->fruitsChangeNum, 5);
    EXPECT_EQ(SaveMng::LoadClass<ChangeFruitsNumInfo>(Consts::SAVE_CHANGE_BLOCK_NUM_INFO).restPlayNum, 0);
    EXPECT_EQ(CommonDataMng::Instance->fruitsNumInfo.restPlayNum, 0);
}

TEST_F(StageControlsTest, ChangePieceUsesFollowTheRewardedRounds) {
    struct Case {
        int restPlayNum;
        int uses;
        bool lives;
    };
    for (Case c : {Case{0, 3, false}, Case{1, 5, true}, Case{4, 5, true}}) {
        SCOPED_TRACE(c.restPlayNum);
        Start(5, {}, [&] {
            if (c.restPlayNum > 0)
                SaveMng::SaveClass(Consts::SAVE_CHANGE_BLOCK_NUM_INFO, ChangeFruitsNumInfo{c.restPlayNum});
        });
        EXPECT_EQ(stage->fruitsChangeNum, c.uses);
        EXPECT_EQ(stage->textChangeFruitsNum->text, std::to_string(c.uses));
        for (GameObject* heart : stage->lifeRoot->children()) EXPECT_EQ(heart->activeSelf(), c.lives);
        int rest = c.restPlayNum > 0 ? c.restPlayNum - 1 : 0;
        EXPECT_EQ(CommonDataMng::Instance->fruitsNumInfo.restPlayNum, rest);
        EXPECT_EQ(SaveMng::LoadClass<ChangeFruitsNumInfo>(Consts::SAVE_CHANGE_BLOCK_NUM_INFO).restPlayNum,
                  rest);
        EXPECT_EQ(SaveMng::HasKey(Consts::SAVE_CHANGE_BLOCK_NUM_INFO), c.restPlayNum > 0);

        GameObject* button = &stage->buttonChangeFruits->gameObject();
        for (int used = 1; used <= c.uses; ++used) {
            Fruits* before = HeadlessGame::HangingPiece();
            F previewed = stage->nextFruits->fruitsType;
            Click(button);
            Fruits* now = HeadlessGame::HangingPiece();
            ASSERT_NE(now, nullptr);
            EXPECT_NE(now, before);
            EXPECT_EQ(now->FruitsType(), previewed) << "the previewed piece takes its place";
            EXPECT_EQ(Pieces().size(), 1u) << "the old one went at once";
        }
        EXPECT_FALSE(stage->textChangeFruitsNum->gameObject().activeSelf());
        EXPECT_FALSE(stage->textChangeFruitsNum->gameObject().parent()->activeSelf()) << "no empty badge";
        EXPECT_FALSE(stage->buttonChangeFruits->enabled());
        Fruits* last = HeadlessGame::HangingPiece();
        Click(button);
        EXPECT_EQ(HeadlessGame::HangingPiece(), last) << "a disabled button changes nothing";
        EXPECT_EQ(stage->fruitsChangeNum, 0);
    }
}

TEST_F(StageControlsTest, ChangeAfterTheReleaseDoesNothingAndCostsNothing) {
    Fruits* piece = HeadlessGame::HangingPiece();
    AutoPlayer::PressAndDragTo(0);
    AutoPlayer::Release();
    ASSERT_EQ(stage->CurrentFruits(), &piece->gameObject());
    Click(&stage->buttonChangeFruits->gameObject());
    EXPECT_EQ(stage->CurrentFruits(), &piece->gameObject());
    EXPECT_EQ(stage->fruitsChangeNum, 3);
    EXPECT_EQ(stage->textChangeFruitsNum->text, "3");
}

TEST_F(StageControlsTest, PauseButtonStopsTimeAndOpensThePauseDialog) {
    Click(&stage->buttonPause->gameObject());
    EXPECT_TRUE(stage->isPaused);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_EQ(Named("SafeAreaPanelFront")->GetComponentsInChildren<PauseDialogMng>().size(), 1u);

    // Nothing falls while paused.
    Fruits* piece = HeadlessGame::HangingPiece();
    piece->TapEndProc();
    float y = piece->transform().position().y;
    HeadlessGame::Frames(20);
    EXPECT_EQ(piece->transform().position().y, y);

    stage->Pause();  // what the dialog's continue button does
    EXPECT_FALSE(stage->isPaused);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    HeadlessGame::Frames(5);
    EXPECT_LT(piece->transform().position().y, y);
}

TEST_F(StageControlsTest, PreviewShowsTheNextPieceAStrawberryInTheSecondImage) {
    std::set<F> seen;
    for (int i = 0; i < 60; ++i) {
        stage->isFruitsChange = true;
        stage->CreateNextFruits();
        const FruitsTemplate& next = *stage->nextFruits;
        seen.insert(next.fruitsType);
        bool strawberry = next.fruitsType == F::Strawberry;
        Image* shown = strawberry ? stage->imageNextFruitsStrawberry.get() : stage->imageNextFruits.get();
        Image* hidden = strawberry ? stage->imageNextFruits.get() : stage->imageNextFruitsStrawberry.get();
        EXPECT_TRUE(shown->gameObject().activeSelf());
        EXPECT_FALSE(hidden->gameObject().activeSelf());
        EXPECT_EQ(shown->sprite, next.sprite);
    }
    EXPECT_TRUE(seen.count(F::Strawberry));
    EXPECT_GE(seen.size(), 4u);
}

TEST_F(StageControlsTest, DrawOffersOnlyTheFirstFiveTemplatesOrAllOfFewer) {
    struct Case {
        size_t listed;
        size_t offered;
    };
    for (Case c : {Case{11, 5}, Case{3, 3}, Case{1, 1}}) {
        SCOPED_TRACE(c.listed);
        auto all = field->fruitsList;
        field->fruitsList.assign(all.begin(), all.begin() + long(c.listed));
        std::map<F, int> counts;
        const int draws = 2000;
        for (int i = 0; i < draws; ++i) ++counts[stage->SelectFruitsShape()->fruitsType];
        EXPECT_EQ(counts.size(), c.offered);
        for (auto [kind, n] : counts) {
            EXPECT_LT(int(kind), int(c.offered));
            EXPECT_NEAR(double(n) / draws, 1.0 / double(c.offered), 0.04);
        }
        field->fruitsList = all;
    }
    field->fruitsList.clear();
    EXPECT_EQ(stage->SelectFruitsShape(), nullptr) << "an empty list draws nothing rather than crash";
}

TEST_F(StageControlsTest, EveryKindCoversItsShareOfThePlayRegion) {
    Camera* cam = Camera::main();
    float left = cam->ScreenToWorldPoint({0, 0, 0}).x, right = cam->ScreenToWorldPoint({1080, 0, 0}).x;
    float bottom = cam->ScreenToWorldPoint({0, 0, 0}).y;
    EXPECT_NEAR(stage->boxArea, (right - left) * (stage->GameOverLine()->transform.position().y - bottom),
                1e-3f);
    float previous = 0;
    for (const auto& t : field->fruitsList) {
        SCOPED_TRACE(t->name);
        Fruits* p = HangKind(t->fruitsType);
        Bounds b = p->GetComponent<SpriteRenderer>()->bounds();
        float ratio = field->fruitsRatioList[size_t(t->fruitsType)].ratio;
        EXPECT_NEAR(4 * b.extents.x * b.extents.y, ratio * stage->boxArea, 1e-3f);
        EXPECT_EQ(p->transform().localScale().z, 0.0f);
        EXPECT_GT(b.extents.x, previous) << "each kind is larger than the one before";
        previous = b.extents.x;
    }
    // Two of the largest side by side, with room to spare.
    EXPECT_LT(4 * previous, (right - left) * 0.95f);
}

}  // namespace
