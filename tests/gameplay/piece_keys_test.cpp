// Keyboard and game-controller buttons in a round: the same moves as the
// touch area and the stage's buttons, and nothing under a dialog.

#include "gameplay/piece_key_control.h"
#include "gameplay/stage_layout.h"
#include "stage_fixture.h"
#include "ui/custom_button.h"

namespace {

using PieceKeysTest = StageTest;

void Hold(GameButton b, int frames) {
    Input::FeedButton(b, true);
    HeadlessGame::Frames(frames);
    Input::FeedButton(b, false);
    HeadlessGame::Frames(1);
}

void Tap(GameButton b) {
    Input::FeedButton(b, true);
    Input::FeedButton(b, false);
    HeadlessGame::Frames(2);
}

TEST_F(PieceKeysTest, ArrowsMoveTheHangingPieceWithinTheScreenAndDropLetsItGo) {
    Fruits* piece = HeadlessGame::HangingPiece();
    float hangY = piece->transform().position().y;
    float x0 = piece->transform().position().x;
    Hold(GameButton::Right, 10);
    // Ten frames held move it; the body reaches each target one physics step later.
    float moved = piece->transform().position().x - x0;
    EXPECT_NEAR(moved, 10 * PieceKeyControl::MOVE_SPEED / 30, PieceKeyControl::MOVE_SPEED / 30 + 1e-3f);
    EXPECT_NEAR(field->Catcher()->transform.position().x, piece->transform().position().x, 1e-3f);
    EXPECT_NEAR(piece->transform().position().y, hangY, 1e-4f);

    // Held long enough, it stops with its edge on the wall's inner face, as a drag does.
    float half = piece->GetComponent<SpriteRenderer>()->bounds().extents.x;
    float left = Camera::main()->ScreenToWorldPoint({0, 0, 0}).x + StageLayout::SIDE_WALL_SHOWN;
    Hold(GameButton::Left, 120);
    EXPECT_NEAR(piece->transform().position().x, left + half, 2e-3f);

    Tap(GameButton::Drop);
    EXPECT_TRUE(piece->IsReleaseTouch());
    float x = piece->transform().position().x;
    Hold(GameButton::Right, 5);
    EXPECT_NEAR(piece->transform().position().x, x, 0.05f) << "a falling piece no longer moves";
}

TEST_F(PieceKeysTest, ChangeAndRotateWorkTheStageButtonsButNotUnderADialog) {
    Fruits* before = HeadlessGame::HangingPiece();
    int uses = stage->fruitsChangeNum;
    Tap(GameButton::Change);
    EXPECT_NE(HeadlessGame::HangingPiece(), before);
    EXPECT_EQ(stage->fruitsChangeNum, uses - 1);

    Fruits* piece = HeadlessGame::HangingPiece();
    Input::FeedButton(GameButton::Rotate, true);
    HeadlessGame::Frames(30);
    EXPECT_TRUE(stage->_isButtonPressed);
    Input::FeedButton(GameButton::Rotate, false);
    HeadlessGame::Frames(1);
    EXPECT_FALSE(stage->_isButtonPressed);
    float turned = piece->transform().rotation();
    EXPECT_LT(turned, -50.0f);

    // The pause dialog covers the stage: keys reach nothing under it.
    Click(&stage->buttonPause->gameObject());
    HeadlessGame::Frames(5);
    float x = piece->transform().position().x;
    Tap(GameButton::Change);
    Hold(GameButton::Rotate, 10);
    Hold(GameButton::Right, 10);
    Tap(GameButton::Drop);
    EXPECT_EQ(HeadlessGame::HangingPiece(), piece);
    EXPECT_EQ(stage->fruitsChangeNum, uses - 1);
    EXPECT_FLOAT_EQ(piece->transform().rotation(), turned);
    EXPECT_FLOAT_EQ(piece->transform().position().x, x);
    EXPECT_FALSE(piece->IsReleaseTouch());
}

}  // namespace
