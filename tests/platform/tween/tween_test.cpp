/*
 * Checks the tween engine by stepping its clocks by hand and then reading back transform values,
 * tween counts and callback counts. The fixture gives a test an empty scene, no running tweens and
 * one object to animate. Tests start tweens through the static Tweens functions, pass time with
 * Tweens::Update, directly or through Advance, and compare the state after it. Scene and tween
 * list are global, so both are cleared before and after a test, and nothing moves between updates.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/scene.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace {

// Steps of a quarter second are exact in float, so progress values are too.
constexpr float kStep = 0.25f;

class TweenTest : public ::testing::Test {
protected:
    // The target is created last, because clearing the scene afterwards would take it away again.
    void SetUp() override {
        Scene::Get().Clear();
        Tweens::KillAll();
        target = Scene::Get().CreateObject("target");
    }
    void TearDown() override {
        Tweens::KillAll();
        Scene::Get().Clear();
    }
    // Feeds whole steps until the time is covered, so 0.3 would run two updates, 0.5 s in all. The
    // 1e-6 keeps a rounding excess from adding a step. A negative unscaled value, the default,
    // gives the unscaled clock the same step as game time.
    static void Advance(float seconds, float unscaled = -1) {
        for (float t = 0; t < seconds - 1e-6f; t += kStep)
            Tweens::Update(kStep, unscaled < 0 ? kStep : unscaled);
    }
    float scaleX() const { return target->transform.localScale().x; }

    GameObject* target = nullptr;
};

struct LoopCase {
    std::string name;
    int loops;
    LoopType type;
    // Ascending order matters: the test's clock only runs forward, so a sample earlier than the
    // one before it would be compared at the later time.
    std::vector<std::pair<float, float>> samples;  // (time since start, x scale), ascending
    float completesAt;                             // < 0: never
};

// x scale 1 -> 2 over 1 s, linear.
TEST_F(TweenTest, LoopsRestartAndYoyoFollowTheirLegs) {
    // At an inner loop boundary a restart loop already shows the start of the next loop (1 at 1
    // s), while the last boundary keeps the end value (2 at 2 s). The endless yoyo at 11.25 s has
    // finished eleven legs and is a quarter into a leg back from 2, hence 1.75.
    const std::vector<LoopCase> cases = {
        {"once", 1, LoopType::Restart, {{0.5f, 1.5f}, {1, 2}, {2, 2}}, 1},
        {"restart twice", 2, LoopType::Restart, {{0.5f, 1.5f}, {1, 1}, {1.5f, 1.5f}, {2, 2}}, 2},
        {"yoyo there and back", 2, LoopType::Yoyo, {{0.5f, 1.5f}, {1, 2}, {1.5f, 1.5f}, {2, 1}, {3, 1}}, 2},
        {"yoyo three legs ends out", 3, LoopType::Yoyo, {{2.5f, 1.5f}, {3, 2}}, 3},
        {"yoyo endless", -1, LoopType::Yoyo, {{10, 1}, {10.5f, 1.5f}, {11, 2}, {11.25f, 1.75f}}, -1},
        {"restart endless", -1, LoopType::Restart, {{7.25f, 1.25f}, {9.75f, 1.75f}}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole table, so each case needs its own object with an untouched
        // scale. Clearing drops the previous target, and the pointer is replaced at once.
        Scene::Get().Clear();
        target = Scene::Get().CreateObject("target");
        int completions = 0;
        float completedAt = -1, now = 0;
        // The callback holds references to locals of this loop pass. The KillAll at the end of the
        // pass removes the endless tweens before those locals go.
        Tweens::ScaleX(target, 2, 1).SetEase(Ease::Linear).SetLoops(c.loops, c.type).OnComplete([&] {
            ++completions, completedAt = now;
        });
        for (auto [time, want] : c.samples) {
            while (now < time) {
                // The clock moves before the update, so a completion inside Update records the
                // time at the end of its step.
                now += kStep;
                Tweens::Update(kStep, kStep);
            }
            EXPECT_FLOAT_EQ(scaleX(), want) << "at " << time;
        }
        if (c.completesAt < 0) {
            EXPECT_EQ(completions, 0);
            EXPECT_EQ(Tweens::activeCount(), 1);
        } else {
            EXPECT_EQ(completions, 1);
            EXPECT_FLOAT_EQ(completedAt, c.completesAt);
            EXPECT_EQ(Tweens::activeCount(), 0);
        }
        Tweens::KillAll();
    }
}

TEST_F(TweenTest, KillStopsWhereItIsAndKillCompleteJumpsToTheEnd) {
    struct Case {
        std::string name;
        int loops;
        LoopType type;
        bool complete;
        float wantScale;
        int wantCalls;
    };
    // Half a second in, a plain kill leaves the scale at 1.5. Completing goes to the end of the
    // last leg, which for a yoyo of two legs is the start value 1. An endless yoyo has no last leg
    // and lands on the tween's target, 2.
    const std::vector<Case> cases = {
        {"kill", 1, LoopType::Restart, false, 1.5f, 0},
        {"kill and complete", 1, LoopType::Restart, true, 2, 1},
        {"complete a yoyo that ends at its start", 2, LoopType::Yoyo, true, 1, 1},
        {"complete an endless yoyo", -1, LoopType::Yoyo, true, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one target, and a tween starts from the scale it finds, so the previous
        // case's result has to be undone.
        target->transform.SetLocalScale(Vector3::One());
        int calls = 0;
        Tween t =
            Tweens::ScaleX(target, 2, 1).SetEase(Ease::Linear).SetLoops(c.loops, c.type).OnComplete([&] {
                ++calls;
            });
        Advance(0.5f);
        t.Kill(c.complete);
        EXPECT_FALSE(t.IsActive());
        EXPECT_FLOAT_EQ(scaleX(), c.wantScale);
        // A dead handle stays harmless.
        t.Kill(true);
        // Setters on the ended tween must not bring it back. The two seconds that follow outlast
        // the added delay of 1 s, so a revived tween would move the scale or raise the call count.
        t.SetLoops(3).SetDelay(1);
        Advance(2);
        EXPECT_FLOAT_EQ(scaleX(), c.wantScale);
        EXPECT_EQ(calls, c.wantCalls);
    }
}

TEST_F(TweenTest, KillCompleteDuringTheDelayCapturesStartAndRunsTheCallback) {
    target->transform.SetLocalPosition({0, 3});
    bool called = false;
    Tween t = Tweens::LocalMoveY(target, 5, 1).SetDelay(2).OnComplete([&] { called = true; });
    // No update has run yet, so the tween has neither waited out its delay nor read its start
    // value. Completing must do both steps and still land on 5.
    t.Kill(true);
    EXPECT_FLOAT_EQ(target->transform.localPosition().y, 5);
    EXPECT_TRUE(called);

    bool delayedRan = false;
    Tween d = Tweens::DelayedCall(10, [&] { delayedRan = true; });
    // A delayed call has nothing to move, so completing it means running its function now, ten
    // seconds early.
    d.Kill(true);
    EXPECT_TRUE(delayedRan);
}

TEST_F(TweenTest, DelayHoldsTheTweenAndStartValueIsTakenWhenItStarts) {
    target->transform.SetPosition({0, 0});
    // The start value is read when the delay ends. Halfway from 6 to 10 is 8; a start read at
    // creation, 0, would give 5 there.
    Tweens::MoveY(target, 10, 1).SetDelay(1).SetEase(Ease::Linear);
    Advance(0.75f);
    EXPECT_FLOAT_EQ(target->transform.position().y, 0);
    target->transform.SetPosition({0, 6});  // moved by someone else before the tween starts
    Advance(0.25f);                         // the delay is over: starts from 6
    Advance(0.5f);
    EXPECT_FLOAT_EQ(target->transform.position().y, 8);
    Advance(0.5f);
    EXPECT_FLOAT_EQ(target->transform.position().y, 10);
    EXPECT_EQ(Tweens::activeCount(), 0);
}

TEST_F(TweenTest, DelayedCallWaitsGameTime) {
    int calls = 0;
    Tweens::DelayedCall(1, [&] { ++calls; });
    Advance(0.75f);
    EXPECT_EQ(calls, 0);
    Advance(0.25f);
    EXPECT_EQ(calls, 1);
    Advance(2);
    EXPECT_EQ(calls, 1);
}

// What the main loop reads to slow down on a still screen: only tweens that
// move something now and will end.
TEST_F(TweenTest, EndingMovingCountLeavesOutEndlessLoopsCallsAndWaitingTweens) {
    GameObject* other = Scene::Get().CreateObject("other");
    Tweens::ScaleTo(target, 2, 1).SetLoops(-1, LoopType::Yoyo);
    Tweens::DelayedCall(5, [] {});
    Tween waiting = Tweens::MoveY(other, 3, 1).SetDelay(1);
    // Three tweens exist, yet none counts: one is endless, one is a bare call and one is still
    // waiting.
    EXPECT_EQ(Tweens::endingMovingCount(), 0);
    Advance(1);  // the delay is over
    EXPECT_EQ(Tweens::endingMovingCount(), 1);
    // Two loops of 0.5 s last 1 s, the same as the move that has just left its delay, so one
    // Advance(1) ends both.
    Tween legs = Tweens::Fade(other->AddComponent<CanvasGroup>(), 0, 0.5f).SetLoops(2);
    EXPECT_EQ(Tweens::endingMovingCount(), 2);
    Advance(1);  // both ended; the endless loop and the call go on
    EXPECT_EQ(Tweens::endingMovingCount(), 0);
    EXPECT_FALSE(waiting.IsActive());
    EXPECT_FALSE(legs.IsActive());
    EXPECT_EQ(Tweens::activeCount(), 2);
}

TEST_F(TweenTest, TweensDieWithTheirTargetWithoutCallback) {
    GameObject* owner = Scene::Get().CreateObject("owner");
    auto* ownerComponent = owner->AddComponent<Component>();
    GameObject* panel = Scene::Get().CreateObject("panel");
    auto* group = panel->AddComponent<CanvasGroup>();
    int calls = 0;
    Tweens::ScaleTo(target, 2, 1).OnComplete([&] { ++calls; });
    Tweens::Fade(group, 0, 1).OnComplete([&] { ++calls; });
    // The last argument ties the call to an owner. Without a target of its own, that is what lets
    // it die with an object.
    Tweens::DelayedCall(
        1, [&] { ++calls; }, ownerComponent);
    Advance(0.5f);
    Destroy(target);  // deferred: the tween still runs until the flush
    Scene::Get().FlushDestroyed();
    DestroyImmediate(panel);
    DestroyImmediate(owner);
    // This runs past the 1 s end of all three tweens, so a survivor would show up in the call
    // count.
    Advance(2);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Tweens::activeCount(), 0);
}

TEST_F(TweenTest, KillTargetStopsOnlyThatObjectsTweens) {
    GameObject* other = Scene::Get().CreateObject("other");
    auto* group = target->AddComponent<CanvasGroup>();
    Tween scale = Tweens::ScaleTo(target, 2, 1);
    // This tween acts on a component, not on the object itself. KillTarget is given the object and
    // must find it all the same.
    Tween fade = Tweens::Fade(group, 0, 1);
    Tween keep = Tweens::ScaleTo(other, 2, 1);
    Tweens::KillTarget(target);
    EXPECT_FALSE(scale.IsActive());
    EXPECT_FALSE(fade.IsActive());
    EXPECT_TRUE(keep.IsActive());
}

TEST_F(TweenTest, TimeScaleZeroFreezesGameTimeTweensButNotUnscaledOnes) {
    GameObject* other = Scene::Get().CreateObject("other");
    Tweens::ScaleX(target, 2, 1).SetEase(Ease::Linear);
    Tweens::ScaleX(other, 2, 1).SetEase(Ease::Linear).SetUnscaled();
    int calls = 0;
    Tweens::DelayedCall(0.5f, [&] { ++calls; });
    // Game time stands still while the unscaled clock gains 0.5 s. That takes the unscaled tween
    // halfway, to 1.5, and would be enough to fire the delayed call if it ran on that clock.
    for (int i = 0; i < 2; ++i) Tweens::Update(0, kStep);
    EXPECT_FLOAT_EQ(scaleX(), 1);
    EXPECT_FLOAT_EQ(other->transform.localScale().x, 1.5f);
    EXPECT_EQ(calls, 0);
}

TEST_F(TweenTest, CompletionMayStartAndKillTweens) {
    // The score pulse: out, then back when that completes.
    std::vector<std::string> events;
    Tweens::ScaleTo(target, Vector3(1.1f, 1.1f, 1), 0.5f).OnComplete([&] {
        events.push_back("out");
        // This tween is started from inside Update, while the engine is working through its
        // tweens. Reading 1.1 after the first Advance shows that the new tween took no time from
        // the step that created it.
        Tweens::ScaleTo(target, Vector3::One(), 0.5f).OnComplete([&] { events.push_back("back"); });
    });
    Advance(0.5f);
    EXPECT_FLOAT_EQ(scaleX(), 1.1f);
    Advance(0.5f);
    EXPECT_FLOAT_EQ(scaleX(), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"out", "back"}));

    // A callback that kills everything, its own tween included, mid-update.
    Tween later = Tweens::ScaleTo(target, 3, 2);
    // The call fires in the first of the two steps below; the second runs on an empty list.
    Tweens::DelayedCall(0.25f, [] { Tweens::KillAll(); });
    Advance(0.5f);
    EXPECT_FALSE(later.IsActive());
    EXPECT_EQ(Tweens::activeCount(), 0);
}

TEST_F(TweenTest, UiObjectsMoveThroughTheirAnchoredPosition) {
    auto* rt = target->AddComponent<RectTransform>();
    rt->anchoredPosition = {10, 20};
    // The start is the anchored y of 20, so halfway to 120 is 70. The x of 10 must stay as it was.
    Tweens::LocalMoveY(target, 120, 1).SetEase(Ease::Linear);
    Advance(0.5f);
    EXPECT_FLOAT_EQ(rt->anchoredPosition.y, 70);
    EXPECT_FLOAT_EQ(rt->anchoredPosition.x, 10);
}

TEST_F(TweenTest, EasesStartAtZeroEndAtOneAndHaveTheirShape) {
    for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InCubic, Ease::OutCubic,
                   Ease::InOutCubic, Ease::OutBack, Ease::InOutSine}) {
        // The ends are compared with a tolerance because a curve may reach 0 or 1 through rounded
        // arithmetic.
        EXPECT_NEAR(Tweens::Evaluate(e, 0), 0, 1e-6) << int(e);
        EXPECT_NEAR(Tweens::Evaluate(e, 1), 1, 1e-6) << int(e);
    }
    // The out curves mirror the in curves: 1 - 0.5 squared is 0.75 and 1 - 0.5 cubed is 0.875. The
    // sine curve is symmetric, so its middle is 0.5.
    EXPECT_FLOAT_EQ(Tweens::Evaluate(Ease::OutQuad, 0.5f), 0.75f);
    EXPECT_FLOAT_EQ(Tweens::Evaluate(Ease::OutCubic, 0.5f), 0.875f);
    EXPECT_FLOAT_EQ(Tweens::Evaluate(Ease::InOutSine, 0.5f), 0.5f);
    EXPECT_GT(Tweens::Evaluate(Ease::OutBack, 0.7f), 1.0f);  // overshoots before settling

    // Without SetEase a tween uses the default.
    Tweens::ScaleX(target, 2, 1);
    Advance(0.5f);
    // The scale runs from 1 to 2, a distance of 1, so the eased progress is added to the start
    // unchanged.
    EXPECT_FLOAT_EQ(scaleX(), 1 + Tweens::Evaluate(kDefaultEase, 0.5f));
}

}  // namespace
