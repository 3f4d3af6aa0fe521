// First contact, game-over test and merges, on real pieces of the running
// stage. Time stands still so only the contacts a case sends happen.

#include "stage_fixture.h"

namespace {

// Holds every case on a stage whose time scale is zero, so pieces stay where they are put. A case
// that calls Start() again for each row has to set the scale back to zero itself.
class PieceContactTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        Time::SetTimeScale(0);
    }
    // The hanging piece, released where it hangs.
    Fruits* DropCurrent(F kind, Vector2 at) {
        // The piece is moved while it still hangs and only then released, without pointer input.
        // It stays the stage's current piece, which is what makes its first contact count.
        Fruits* p = HangKind(kind);
        p->transform().SetPosition({at.x, at.y, 0});
        p->TapEndProc();
        return p;
    }
};

// With the line at -100, both pieces at about -10 are far above it, so a game-over test would set
// endGame. The flag staying false therefore proves that the merge path skips the test. The score
// of 1 is the value of the Strawberry made.
TEST_F(PieceContactTest, FirstContactOnSameKindMergesAndBringsTheNextPieceWithoutTheGameOverTest) {
    SetLineY(-100);  // any game-over test would now end the round
    Fruits* below = Landed(F::Cherry, {-2, -10});
    Fruits* dropped = DropCurrent(F::Cherry, {-2, -9});

    TouchPair(dropped, below);

    EXPECT_FALSE(stage->endGame);
    Fruits* next = HeadlessGame::HangingPiece();
    ASSERT_NE(next, nullptr) << "the merge still brings in the next piece";
    EXPECT_NE(next, dropped);
    EXPECT_EQ(stage->Score(), 1u);
    // Pieces are counted a frame later, once the merged pair has left the scene.
    HeadlessGame::Frames(1);
    EXPECT_TRUE(Released(F::Cherry).empty());
    EXPECT_EQ(Released(F::Strawberry).size(), 1u);
}

// Cherry on Grapes cannot merge, so the contact goes to the game-over test. The dropped piece is
// at y -9: above a line at -100, which ends the round, and below one at 100, which does not.
TEST_F(PieceContactTest, FirstContactOnAnotherKindRunsTheGameOverTestAgainstTheLine) {
    struct Case {
        float lineY;
        bool ends;
    };
    for (Case c : {Case{-100, true}, Case{100, false}}) {
        SCOPED_TRACE(c.lineY);
        Start();
        Time::SetTimeScale(0);
        SetLineY(c.lineY);
        Fruits* below = Landed(F::Grapes, {1, -10});
        Fruits* dropped = DropCurrent(F::Cherry, {1, -9});

        TouchPair(dropped, below);

        EXPECT_EQ(stage->endGame, c.ends);
        Fruits* next = HeadlessGame::HangingPiece();
        ASSERT_NE(next, nullptr) << "the next piece comes whatever the test decided";
        EXPECT_NE(next, dropped);
        // The three are the landed Grapes, the dropped Cherry and the new hanging piece.
        EXPECT_EQ(Pieces().size(), 3u);  // nothing merged
    }
}

// Each round touches both side walls before the floor or the sensor, so a wall that used up the
// first contact would show as a missing next piece later on.
TEST_F(PieceContactTest, SideWallsNeverCountButFloorAndSensorDoWithoutTheTest) {
    for (const char* first : {"Wall_Bottom", "GameOverSensor"}) {
        SCOPED_TRACE(first);
        Start();
        Time::SetTimeScale(0);
        // A line this low would end the round if the test ran, which gives the endGame check below
        // its meaning.
        SetLineY(-100);
        Fruits* dropped = DropCurrent(F::Orange, {0, 0});
        for (const char* wall : {"Wall_Left", "Wall_Right"}) {
            Touch(dropped, field->gameObject().FindChild(wall));
            // A new piece would take over as the current one, so the dropped piece still being
            // current means the wall was ignored.
            EXPECT_EQ(stage->CurrentFruits(), &dropped->gameObject()) << wall << " brought in a piece";
        }
        Touch(dropped, field->gameObject().FindChild(first));
        EXPECT_FALSE(stage->endGame) << "no piece of another kind: no test";
        Fruits* next = HeadlessGame::HangingPiece();
        ASSERT_NE(next, nullptr);

        // Only the first counted contact brings in a piece.
        Touch(dropped, Floor());
        EXPECT_EQ(HeadlessGame::HangingPiece(), next);
    }
}

// Both pieces are Cherries, so only the fact that one still hangs prevents a merge. A score of 0
// and an unset isNewCreated show that neither the merge nor the first-contact handling ran.
TEST_F(PieceContactTest, HangingPieceIgnoresPieces) {
    Fruits* other = Landed(F::Cherry, {2, -10});
    Fruits* hanging = HangKind(F::Cherry);
    Touch(hanging, &other->gameObject());
    EXPECT_EQ(HeadlessGame::HangingPiece(), hanging);
    EXPECT_FALSE(hanging->isNewCreated);
    EXPECT_EQ(stage->Score(), 0u);
}

TEST_F(PieceContactTest, MergesProduceTheNextKindAtTheMidpointAndScoreIt) {
    struct Case {
        F kind;
        bool produces;
        F produced;
        uint32_t points;
    };
    // Points belong to the kind produced: two Persimmons make an Apple for 15. Two Watermelons
    // vanish, produce nothing and score 0, so the produced field of that row is not read.
    const Case cases[] = {{F::Cherry, true, F::Strawberry, 1},
                          {F::Persimmon, true, F::Apple, 15},
                          {F::Melon, true, F::Watermelon, 55},
                          {F::Watermelon, false, F::Watermelon, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(ToString(c.kind));
        Start();
        Time::SetTimeScale(0);
        Fruits* a = Landed(c.kind, {-2.5f, -6});
        Fruits* b = Landed(c.kind, {1.5f, -4});
        // Includes the hanging piece. A producing merge removes two and adds one, leaving one
        // fewer; a Watermelon pair leaves two fewer.
        size_t before = Pieces().size();

        TouchPair(a, b);
        HeadlessGame::Frames(1);

        EXPECT_EQ(stage->Score(), c.points);
        EXPECT_EQ(Pieces().size(), before - (c.produces ? 1 : 2));
        if (!c.produces) continue;
        auto made = Pieces(c.produced);
        ASSERT_EQ(made.size(), 1u);
        Vector3 p = made[0]->transform().position();
        // Midpoint of the pair: (-2.5 + 1.5) / 2 = -0.5 across and (-6 - 4) / 2 = -5 up.
        EXPECT_NEAR(p.x, -0.5f, 1e-4f);
        EXPECT_NEAR(p.y, -5.0f, 1e-4f);
        EXPECT_TRUE(made[0]->IsEvolution());
        EXPECT_TRUE(made[0]->IsReleaseTouch()) << "it falls at once";
        for (GameObject* child : made[0]->gameObject().children())
            EXPECT_FALSE(child->activeSelf()) << child->name;
        Bounds bounds = made[0]->GetComponent<SpriteRenderer>()->bounds();
        // Extents are half sizes, so 4 * x * y is the full area of the sprite's bounds. Its share
        // of boxArea must match the ratio listed for the kind.
        float share = 4 * bounds.extents.x * bounds.extents.y / stage->boxArea;
        EXPECT_NEAR(share, field->fruitsRatioList[size_t(c.produced)].ratio, 1e-4f) << "scaled to its kind";
    }
}

// Chains two merges: the Cherries make a Strawberry for 1, which joins the landed one into Grapes
// for 3. The hanging piece is noted beforehand, so a piece brought in by either merge would be
// noticed.
TEST_F(PieceContactTest, MergedPieceMergesAgainButNeverBringsTheNextPiece) {
    Fruits* strawberry = Landed(F::Strawberry, {-3, -10});
    Fruits* c1 = Landed(F::Cherry, {2, -10});
    Fruits* c2 = Landed(F::Cherry, {2, -8});
    Fruits* hanging = HeadlessGame::HangingPiece();

    TouchPair(c1, c2);
    auto made = Released(F::Strawberry);
    ASSERT_EQ(made.size(), 2u);
    // Nothing is assumed about the order of the list: the Strawberry that is not the landed one is
    // the merged one.
    Fruits* merged = made[0] == strawberry ? made[1] : made[0];
    TouchPair(merged, strawberry);
    HeadlessGame::Frames(1);

    EXPECT_EQ(stage->Score(), 1u + 3u);
    EXPECT_EQ(Released(F::Grapes).size(), 1u);
    EXPECT_TRUE(Released(F::Strawberry).empty());
    EXPECT_EQ(HeadlessGame::HangingPiece(), hanging) << "merged pieces bring in nothing";
    // Its first contact with another kind runs no test either.
    SetLineY(-100);
    Fruits* grapes = Released(F::Grapes)[0];
    Touch(grapes, &hanging->gameObject());
    Touch(grapes, Floor());
    EXPECT_FALSE(stage->endGame);
    EXPECT_EQ(HeadlessGame::HangingPiece(), hanging);
}

// All four contacts arrive before a frame runs, as they would from one physics step. The first
// pairs a with b, and the later contact with c must find a already used up. One Persimmon for 10
// points and c left over prove it.
TEST_F(PieceContactTest, PieceTouchingTwoOfItsKindInOneStepMergesWithTheFirstOnly) {
    Fruits* a = Landed(F::Orange, {0, -10});
    Fruits* b = Landed(F::Orange, {-2, -10});
    Fruits* c = Landed(F::Orange, {2, -10});
    Touch(a, &b->gameObject());
    Touch(a, &c->gameObject());
    Touch(b, &a->gameObject());
    Touch(c, &a->gameObject());
    HeadlessGame::Frames(1);

    EXPECT_EQ(Released(F::Persimmon).size(), 1u);
    ASSERT_EQ(Released(F::Orange).size(), 1u);
    EXPECT_EQ(Released(F::Orange)[0], c);
    EXPECT_EQ(stage->Score(), 10u);
}

}  // namespace
