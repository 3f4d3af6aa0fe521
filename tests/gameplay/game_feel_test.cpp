// Merge bursts, the danger line, the ending's highlight and the round's sounds.

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "audio/se_manager.h"
#include "core/save_mng.h"
#include "gameplay/merge_effect.h"
#include "platform/render/graphics.h"
#include "stage_fixture.h"

namespace {

int PlayingWith(std::string_view clipName) {
    const SEManager* se = SEManager::Instance.get();
    int n = 0;
    for (int i = 0; se && i < SEManager::SOURCE_COUNT; ++i) {
        const AudioSource* s = se->Source(i);
        if (s && s->IsPlaying() && s->Clip() && s->Clip()->Name() == clipName) ++n;
    }
    return n;
}

const AudioSource* SourceWith(std::string_view clipName) {
    const SEManager* se = SEManager::Instance.get();
    for (int i = 0; se && i < SEManager::SOURCE_COUNT; ++i) {
        const AudioSource* s = se->Source(i);
        if (s && s->IsPlaying() && s->Clip() && s->Clip()->Name() == clipName) return s;
    }
    return nullptr;
}

}  // namespace

class GameFeelTest : public StageTest {
protected:
    MergeEffect* Effect() const { return field->mergeEffect.get(); }
    size_t EffectObjects() const {
        size_t n = 0;
        for (GameObject* c : Effect()->gameObject().children())
            if (!c->isPendingDestroy()) ++n;
        return n;
    }
    // Two landed pieces of `kind` side by side, merged.
    Fruits* Merge(F kind, float x = 0, float y = -8) {
        Fruits* a = Landed(kind, {x - 1, y});
        Fruits* b = Landed(kind, {x + 1, y});
        TouchPair(a, b);
        auto made = Released(Fruits::Evolution(kind));
        for (Fruits* f : made)
            if (f->IsEvolution()) return f;
        return nullptr;
    }
    // The counters on screen, by sprite key ("merge_chain_2" shows "×2").
    std::vector<std::string> Counters() const {
        std::vector<std::string> out;
        for (GameObject* c : Effect()->gameObject().children())
            if (!c->isPendingDestroy() && c->name == "MergeChain")
                out.push_back(c->GetComponent<SpriteRenderer>()->sprite.key());
        return out;
    }
    float NewestLabelHeight(const char* name) const {
        float h = 0;
        for (GameObject* c : Effect()->gameObject().children())
            if (!c->isPendingDestroy() && c->name == name)
                h = c->GetComponent<SpriteRenderer>()->sprite.size().y;
        return h;
    }
    // The newest live piece of `kind` that a merge made.
    Fruits* Made(F kind) const {
        Fruits* made = nullptr;
        for (Fruits* f : Released(kind))
            if (f->IsEvolution()) made = f;
        return made;
    }
    // A Cherry dropped on a Cherry makes a Strawberry that meets a Strawberry,
    // whose Grapes meet Grapes, and so on for `links` merges, in one frame.
    // The pieces met are laid first, apart. Returns the chain's length after
    // each merge.
    std::vector<int> Chain(int links, float x = 0) {
        std::vector<Fruits*> waiting;
        for (int k = 1; k < links; ++k) waiting.push_back(Landed(F(k), {x + 1.5f * float(k), -8}));
        Fruits* below = Landed(F::Cherry, {x, -8});
        Fruits* dropped = HangKind(F::Cherry);
        dropped->transform().SetPosition({x, -7, 0});
        dropped->TapEndProc();
        std::vector<int> lengths;
        TouchPair(dropped, below);
        lengths.push_back(Effect()->ChainLength());
        for (int k = 1; k < links; ++k) {
            Fruits* made = Made(F(k));
            if (!made) break;
            TouchPair(made, waiting[size_t(k - 1)]);
            lengths.push_back(Effect()->ChainLength());
        }
        return lengths;
    }
    void ClearPieces() {
        field->ResetParam();
        HeadlessGame::Frames(1);
    }
    float LineY() const { return stage->GameOverLine()->transform.position().y; }
    float HangingHeight() const {
        return 2 * HeadlessGame::HangingPiece()->GetComponent<SpriteRenderer>()->bounds().extents.y;
    }
};

TEST_F(GameFeelTest, MergeBurstsPopsAndLabelsStartWithTheMergeAndLeaveNothingBehind) {
    Time::SetTimeScale(0);
    Fruits* made = Merge(F::Cherry);
    ASSERT_NE(made, nullptr);
    HeadlessGame::Frames(1);
    EXPECT_GT(EffectObjects(), 0u) << "dots and the +points label";
    auto* body = made->GetComponent<SpriteRenderer>();
    EXPECT_LT(body->drawScale, 1.0f) << "the new piece pops in from smaller";
    Bounds b = body->bounds();
    float share = 4 * b.extents.x * b.extents.y / stage->boxArea;
    EXPECT_NEAR(share, field->fruitsRatioList[size_t(F::Strawberry)].ratio, 1e-4f) << "its box is full size";

    // Many merges in a row, each burst while the last is still flying.
    Time::SetTimeScale(1);
    float overshoot = 0;
    for (int i = 0; i < 40; ++i) {
        Time::SetTimeScale(0);
        Fruits* m = Merge(i % 2 ? F::Cherry : F::Grapes, float(i % 5) - 2, -8);
        Ref<SpriteRenderer> drawn(m ? m->GetComponent<SpriteRenderer>() : nullptr);
        Time::SetTimeScale(1);
        for (int f = 0; f < 3; ++f) {
            HeadlessGame::Frames(1);
            if (SpriteRenderer* r = drawn.get()) overshoot = std::max(overshoot, r->drawScale);
        }
        if (i % 8 == 7) ClearPieces();
    }
    EXPECT_GT(overshoot, 1.0f) << "the pop goes past full size";
    HeadlessGame::Frames(60);  // two seconds
    EXPECT_EQ(Effect()->LiveCount(), 0u);
    EXPECT_EQ(EffectObjects(), 0u);
    for (Fruits* f : Pieces()) EXPECT_EQ(f->GetComponent<SpriteRenderer>()->drawScale, 1.0f);
}

TEST_F(GameFeelTest, ResetInTheMiddleOfABurstRemovesItAndStopsTheShake) {
    // The nudge shakes the presented picture; the camera, and with it where a
    // touch lands in the world, never moves.
    Camera* camera = Camera::main();
    float x = camera->transform().position().x;
    Time::SetTimeScale(0);
    Merge(F::Melon);  // a Watermelon: the largest nudge
    Time::SetTimeScale(1);
    HeadlessGame::Frames(2);
    EXPECT_TRUE(Effect()->Nudging());
    EXPECT_NE(Screen::presentOffset().x, 0.0f);
    EXPECT_LT(std::abs(Screen::presentOffset().x), 0.05f * float(Screen::width()));
    EXPECT_EQ(camera->transform().position().x, x);
    field->ResetParam();
    HeadlessGame::Frames(1);
    EXPECT_EQ(EffectObjects(), 0u);
    EXPECT_FALSE(Effect()->Nudging());
    EXPECT_EQ(Screen::presentOffset().x, 0.0f);

    // Left alone, a nudge ends by itself with the picture back in place.
    Start();
    Time::SetTimeScale(0);
    Merge(F::Melon);
    Time::SetTimeScale(1);
    HeadlessGame::Frames(30);
    EXPECT_FALSE(Effect()->Nudging());
    EXPECT_EQ(Screen::presentOffset().x, 0.0f);
    EXPECT_EQ(Camera::main()->transform().position().x, x);
    // Small kinds do not shake at all.
    Time::SetTimeScale(0);
    Merge(F::Cherry);
    EXPECT_FALSE(Effect()->Nudging());
}

TEST_F(GameFeelTest, DangerLineTurnsOnWithinAPieceHeightOfTheLineAndOffBelow) {
    Time::SetTimeScale(0);
    auto* line = stage->GameOverLine()->GetComponent<SpriteRenderer>();
    Color calm = line->color;
    Fruits* piece = Landed(F::Grapes, {-3, -8});
    float half = piece->GetComponent<SpriteRenderer>()->bounds().extents.y;
    float reach = HangingHeight();
    struct Case {
        float topBelowReach;  // how far the piece's top is below lineY - reach
        bool danger;
    };
    for (Case c : {Case{0.2f, false}, Case{-0.2f, true}, Case{3.0f, false}, Case{-reach, true}}) {
        SCOPED_TRACE(c.topBelowReach);
        float top = LineY() - reach - c.topBelowReach;
        piece->transform().SetPosition({-3, top - half, 0});
        HeadlessGame::Frames(2);
        EXPECT_EQ(stage->IsDanger(), c.danger);
        GameObject* glow = stage->GameOverLine()->FindChild(StageDisplayMng::DANGER_GLOW);
        EXPECT_EQ(glow && glow->activeSelf(), c.danger);
        if (!c.danger) {
            EXPECT_EQ(line->color, calm) << "the line goes back to its own colour";
        }
    }
    // A piece still falling or hanging there does not count.
    piece->transform().SetPosition({-3, -8, 0});
    Fruits* falling = HangKind(F::Cherry);
    falling->TapEndProc();
    falling->transform().SetPosition({2, LineY() - 0.1f, 0});
    HeadlessGame::Frames(2);
    EXPECT_FALSE(stage->IsDanger());
}

TEST_F(GameFeelTest, FatalContactPlaysGameOverAndRingsThePieceThatEndedTheRound) {
    HeadlessGame::Frames(10);  // past the effects' start-up guard
    Time::SetTimeScale(0);
    Fruits* low = Landed(F::Grapes, {0, -8});
    Fruits* last = HangKind(F::Cherry);
    last->TapEndProc();
    last->transform().SetPosition({0, LineY() + 1, 0});
    Touch(last, &low->gameObject());
    ASSERT_TRUE(stage->endGame);
    EXPECT_EQ(PlayingWith(Consts::SE_GAME_OVER), 1);
    EXPECT_NE(last->gameObject().FindChild(StageDisplayMng::ENDING_HIGHLIGHT), nullptr);
    EXPECT_EQ(low->gameObject().FindChild(StageDisplayMng::ENDING_HIGHLIGHT), nullptr);
    EXPECT_FALSE(stage->IsDanger()) << "the warning is over once the round is";
}

TEST_F(GameFeelTest, SpawnAndLandingSoundsFollowThePiecesAndStayWithinThePool) {
    HeadlessGame::Frames(10);
    SEManager* se = SEManager::Instance.get();
    ASSERT_NE(se, nullptr);
    // A fast landing is loud, a slow one quiet, a resting one silent.
    struct Case {
        float speed;
        bool heard;
        bool loud;
    };
    for (Case c : {Case{20, true, true}, Case{3, true, false}, Case{0.5f, false, false}}) {
        SCOPED_TRACE(c.speed);
        se->Stop();
        Fruits* p = HeadlessGame::HangingPiece();
        p->TapEndProc();
        p->GetComponent<Rigidbody2D>()->SetVelocity({0, -c.speed});
        Time::SetTimeScale(0);
        HeadlessGame::Frames(1);  // the speed is taken before the contact
        se->Stop();
        HeadlessGame::Frames(8);  // past the replay guard
        Touch(p, Floor());
        const AudioSource* touch = SourceWith(Consts::SE_TOUCH_BLOCK);
        EXPECT_EQ(touch != nullptr, c.heard);
        if (touch) {
            EXPECT_EQ(touch->Volume() > se->GetVolumn() * 0.9f, c.loud);
        }
        EXPECT_EQ(PlayingWith(Consts::SE_SPAWN_BLOCK), 1) << "the next piece came in";
        Time::SetTimeScale(1);
    }
    // A full-volume effect after a quiet one is at full volume again.
    HeadlessGame::Frames(8);
    se->Stop();
    se->Play(Consts::SE_EVOLUTION);
    EXPECT_FLOAT_EQ(SourceWith(Consts::SE_EVOLUTION)->Volume(), se->GetVolumn());

    // A pile of merges in one frame starts each sound once, not once per merge.
    Time::SetTimeScale(0);
    se->Stop();
    for (int i = 0; i < 30; ++i) Merge(F(i % 10), float(i % 5) - 2, -8);
    EXPECT_LE(PlayingWith(Consts::SE_EVOLUTION), 1) << "one start per replay guard";
    EXPECT_LE(PlayingWith(Consts::SE_MERGE_HUGE), 1);
}

TEST_F(GameFeelTest, AimLineStaysVerticalBelowThePieceWhileItTurns) {
    Fruits* piece = HeadlessGame::HangingPiece();
    GameObject* guide = piece->line.get();
    ASSERT_NE(guide, nullptr);
    stage->OnClickRotaionButton();
    for (int i = 0; i < 40; ++i) {
        HeadlessGame::Frames(1);
        SCOPED_TRACE(piece->transform().rotation());
        float turn = std::fmod(std::fabs(guide->transform.rotation()), 360.0f);
        EXPECT_LT(std::min(turn, 360 - turn), 0.01f);
        EXPECT_NEAR(guide->transform.position().x, piece->transform().position().x, 1e-3f);
        EXPECT_LT(guide->transform.position().y, piece->transform().position().y);
    }
    EXPECT_GT(std::fabs(piece->transform().rotation()), 30.0f) << "the piece did turn";
    stage->OnClickReleaseRotationButton();
}

TEST_F(GameFeelTest, FirstRoundHintShowsUntilAPieceHasEverDroppedThenNeverAgain) {
    Start();  // a fresh store
    GameObject* hint = stage->firstRoundHint.get();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->activeSelf());
    HeadlessGame::Frames(30);
    EXPECT_TRUE(hint->activeSelf()) << "waiting does not end it";
    ASSERT_TRUE(AutoPlayer::DropAt(1.0f));
    EXPECT_FALSE(hint->activeSelf());
    EXPECT_TRUE(SaveMng::Load(Consts::SAVE_FIRST_DROP_DONE, false));

    // A later run reads the same store.
    Start(5, {}, [] { SaveMng::Save(Consts::SAVE_FIRST_DROP_DONE, true); });
    EXPECT_FALSE(stage->firstRoundHint->activeSelf());
}

TEST_F(GameFeelTest, EveryDrawnKindHangsClearOfTheLineOnEveryScreenShape) {
    const GameScreen screens[] = {
        {1080, 2640, {}}, {1080, 1920, {}}, {720, 1280, {}}, {1080, 2400, Rect{0, 90, 1080, 2210}}};
    for (const GameScreen& screen : screens) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        Start(5, screen);
        Time::SetTimeScale(0);
        for (F kind : {F::Cherry, F::Strawberry, F::Grapes, F::Orange, F::Persimmon}) {
            Fruits* p = HangKind(kind);
            HeadlessGame::Frames(1);
            // The glow around it included: all of it clears the line.
            float bottom = p->GetComponent<SpriteRenderer>()->bounds().min().y;
            if (GameObject* halo = p->astronaut.get())
                bottom = std::min(bottom, halo->GetComponent<SpriteRenderer>()->bounds().min().y);
            EXPECT_GT(bottom, LineY()) << ToString(kind);
        }
    }
}

TEST_F(GameFeelTest, MergesThatFollowFromOneDropCountAsAChainUntilTheNextDropOrAReset) {
    HeadlessGame::Frames(10);  // past the effects' start-up guard
    Time::SetTimeScale(0);
    SEManager* se = SEManager::Instance.get();
    ASSERT_NE(se, nullptr);
    // A pair laid before the chain, for a merge after the next drop.
    Fruits* pairA = Landed(F::Cherry, {-4.5f, -8});
    Fruits* pairB = Landed(F::Cherry, {-3.5f, -8});
    // The same kind produced alone, to compare the chain's "+points" with.
    Fruits* loneA = Landed(F::Strawberry, {-4.5f, -4});
    Fruits* loneB = Landed(F::Strawberry, {-3.5f, -4});
    TouchPair(loneA, loneB);
    float loneGrapesPoints = NewestLabelHeight("MergePoints");
    EXPECT_TRUE(Counters().empty()) << "one merge is no chain";

    se->Stop();
    HeadlessGame::Frames(8);  // past the replay guard
    std::vector<Fruits*> waiting = {Landed(F::Strawberry, {1.5f, -8}), Landed(F::Grapes, {3, -8})};
    Fruits* below = Landed(F::Cherry, {0, -8});
    Fruits* dropped = HangKind(F::Cherry);
    dropped->TapEndProc();
    struct Link {
        int length;
        std::vector<std::string> counters;
        std::string_view layer;  // the chain's own sound, if any
    };
    const Link links[] = {{1, {}, ""},
                          {2, {"merge_chain_2"}, Consts::SE_MERGE_CHAIN[0]},
                          {3, {"merge_chain_3"}, Consts::SE_MERGE_CHAIN[1]}};
    TouchPair(dropped, below);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        if (i > 0) TouchPair(Made(F(i)), waiting[size_t(i - 1)]);
        EXPECT_EQ(Effect()->ChainLength(), links[i].length);
        EXPECT_EQ(Counters(), links[i].counters);
        if (!links[i].layer.empty()) {
            EXPECT_EQ(PlayingWith(links[i].layer), 1);
        }
        if (i == 1) {
            EXPECT_GT(NewestLabelHeight("MergePoints"), loneGrapesPoints * 1.05f)
                << "a later link's points are larger than the same merge alone";
        }
    }
    EXPECT_EQ(PlayingWith(Consts::SE_MERGE_CHAIN[2]), 0) << "no higher layer than the chain reached";
    EXPECT_GT(NewestLabelHeight("MergeChain"), 0);
    std::vector<Ref<GameObject>> counters;
    for (GameObject* c : Effect()->gameObject().children())
        if (c->name == "MergeChain") counters.emplace_back(c);
    auto* newest = counters.back()->GetComponent<SpriteRenderer>();
    EXPECT_GT(newest->drawScale, 1.0f) << "the counter lands big";
    Time::SetTimeScale(1);
    HeadlessGame::Frames(10);
    EXPECT_EQ(newest->drawScale, 1.0f) << "and settles to its size";

    // The next drop ends it: the laid pair's merge is a first link again.
    HeadlessGame::HangingPiece()->TapEndProc();
    EXPECT_EQ(Effect()->ChainLength(), 0);
    Time::SetTimeScale(0);
    TouchPair(pairA, pairB);
    EXPECT_EQ(Effect()->ChainLength(), 1);

    // A reset ends it too, and takes its counters with it.
    EXPECT_EQ(Chain(2, 2), (std::vector<int>{1, 2}));
    field->ResetParam();
    HeadlessGame::Frames(1);
    EXPECT_EQ(Effect()->ChainLength(), 0);
    EXPECT_TRUE(Counters().empty());
    for (const Ref<GameObject>& c : counters) EXPECT_EQ(c.get(), nullptr);
}

TEST_F(GameFeelTest, AChainGoesOnWhileMergesComeQuicklyOrFromItsOwnPieces) {
    struct Case {
        const char* what;
        float wait;       // game seconds between the first link and the second
        bool ownPiece;    // the second merge is the first one's Strawberry meeting a Strawberry
        bool dropBefore;  // the player drops the next piece before the second merge
        int link;
    };
    const Case cases[] = {
        {"another pair in the same frame", 0, false, false, 2},
        {"another pair a second later", 1.0f, false, false, 1},
        {"its own piece a second later", 1.0f, true, false, 2},
        {"its own piece after the next drop", 0, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        Time::SetTimeScale(0);
        Fruits* other = Landed(c.ownPiece ? F::Strawberry : F::Cherry, {-4, -8});
        Fruits* partner = c.ownPiece ? nullptr : Landed(F::Cherry, {-2.5f, -8});
        Fruits* below = Landed(F::Cherry, {2.5f, -8});
        Fruits* dropped = HangKind(F::Cherry);
        dropped->TapEndProc();
        TouchPair(dropped, below);
        ASSERT_EQ(Effect()->ChainLength(), 1);
        if (c.wait > 0) {
            Time::SetTimeScale(1);
            HeadlessGame::Frames(int(c.wait * 30));
            Time::SetTimeScale(0);
        }
        if (c.dropBefore) HeadlessGame::HangingPiece()->TapEndProc();
        Fruits* made = Made(F::Strawberry);
        ASSERT_NE(made, nullptr);
        TouchPair(c.ownPiece ? made : partner, other);
        EXPECT_EQ(Effect()->ChainLength(), c.link);
    }
}

TEST_F(GameFeelTest, AChainCounterAtAWallStaysWholeOnScreen) {
    const Camera* camera = Camera::main();
    float centre = camera->transform().position().x;
    float halfView = camera->orthographicSize * camera->aspect();
    for (float side : {-1.0f, 1.0f}) {
        SCOPED_TRACE(side);
        Start();
        Time::SetTimeScale(0);
        float x = centre + side * (halfView - 0.3f);
        Fruits* waiting = Landed(F::Strawberry, {x, -9});
        Fruits* below = Landed(F::Cherry, {x, -8});
        Fruits* dropped = HangKind(F::Cherry);
        dropped->transform().SetPosition({x, -7, 0});
        dropped->TapEndProc();
        TouchPair(dropped, below);
        TouchPair(Made(F::Strawberry), waiting);
        ASSERT_EQ(Counters().size(), 1u);
        for (GameObject* c : Effect()->gameObject().children()) {
            if (c->name != "MergeChain" && c->name != "MergePoints") continue;
            auto* r = c->GetComponent<SpriteRenderer>();
            Bounds b = r->bounds();
            float reach = b.extents.x * r->drawScale;  // as drawn, landing big
            EXPECT_GE(b.center.x - reach, centre - halfView - 1e-3f) << c->name;
            EXPECT_LE(b.center.x + reach, centre + halfView + 1e-3f) << c->name;
        }
    }
}

TEST_F(GameFeelTest, ManyChainsLeaveNothingBehindAndTheirSoundsStayWithinThePool) {
    HeadlessGame::Frames(10);
    SEManager* se = SEManager::Instance.get();
    ASSERT_NE(se, nullptr);
    // Four chains of five links in one frame: every layer starts once, not per chain.
    Time::SetTimeScale(0);
    se->Stop();
    HeadlessGame::Frames(8);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Chain(5, -4.5f), (std::vector<int>{1, 2, 3, 4, 5}));
    for (std::string_view layer : Consts::SE_MERGE_CHAIN) EXPECT_EQ(PlayingWith(layer), 1) << layer;
    std::set<std::string> clips;
    int playing = 0;
    for (int i = 0; i < SEManager::SOURCE_COUNT; ++i)
        if (const AudioSource* s = se->Source(i); s->IsPlaying()) {
            ++playing;
            clips.insert(s->Clip()->Name());
        }
    EXPECT_EQ(playing, int(clips.size())) << "no sound of the chains started twice";
    EXPECT_EQ(Counters(), std::vector<std::string>{"merge_chain_5"}) << "one counter, the newest link's";

    // Chains of every length, each with time to fly, resets among them.
    for (int i = 0; i < 30; ++i) {
        Time::SetTimeScale(0);
        Chain(2 + i % 6, float(i % 3) * 1.5f - 4.5f);
        Time::SetTimeScale(1);
        HeadlessGame::Frames(4);
        if (i % 10 == 9) ClearPieces();
    }
    HeadlessGame::Frames(60);  // two seconds
    EXPECT_EQ(Effect()->LiveCount(), 0u);
    EXPECT_EQ(EffectObjects(), 0u);
}

namespace {

// Pieces dropped one after another from the same spot roll off each other
// instead of standing as a column of circles; the nudge that does it comes
// from the seeded random source, so the same seed and drops give the same pile.
TEST_F(GameFeelTest, PiecesDroppedOnTheSameSpotRollOffAndThePileRepeatsFromItsSeed) {
    auto pile = [&](uint64_t seed) {
        Start(seed);
        std::vector<Vector2> out;
        for (int drop = 0; drop < 13 && !stage->endGame; ++drop) {
            Fruits* piece = HangKind(drop % 2 ? F::Orange : F::Grapes);  // never two alike in a row
            HeadlessGame::Frames(1);  // its first frame, as a player's would have
            piece->TapEndProc();
            HeadlessGame::FramesUntil(
                [&] {
                    Fruits* next = HeadlessGame::HangingPiece();
                    return stage->endGame || (next && next != piece);
                },
                300);
            HeadlessGame::Frames(20);
        }
        HeadlessGame::Frames(60);
        for (Fruits* f : Pieces())
            if (f->IsReleaseTouch()) out.push_back(f->transform().position().xy());
        return out;
    };
    std::vector<Vector2> first = pile(5);
    int inColumn = 0;
    for (Vector2 p : first) inColumn += std::abs(p.x) < 0.05f;
    EXPECT_LE(inColumn, 4) << "a column of circles";
    std::vector<Vector2> again = pile(5);
    ASSERT_EQ(again.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(again[i], first[i]) << i;
}

}  // namespace
