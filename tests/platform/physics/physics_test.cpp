/*
 * Tests the 2D physics layer over Box2D by building small scenes, stepping them and comparing
 * bodies, transforms and contacts. FrameDriver::Step runs whole frames, including the removal of
 * destroyed objects, while Physics2D::Step runs physics alone and leaves those objects in place
 * until a flush. Scene, clock and physics world are global, so the fixture resets them around each
 * test, and tests that loop over cases reset again for each case. Recorder components append to
 * one shared contact log, from which the delivery tests read who was told and in what order.
 */
#include "platform/physics/physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/log.h"
#include "platform/scene/scene.h"
#include "platform/scene/time.h"
#include "support/frame_driver.h"
#include "support/physics_pile.h"

namespace {

std::vector<std::string> gContacts;  // "receiver>other", in delivery order

// Records each contact it receives; `onHit` runs after recording.
class Recorder : public Component {
public:
    explicit Recorder(std::string label = "") : label(std::move(label)) {}
    std::string label;
    int count = 0;
    Collision2D last;
    std::function<void(Recorder&, const Collision2D&)> onHit;

    void OnContactBegin(const Collision2D& c) override {
        ++count;
        last = c;
        // The label tells apart several recorders on one object; without one the object's name
        // stands in.
        gContacts.push_back((label.empty() ? gameObject().name : label) + ">" + c.gameObject->name);
        if (onHit) onHit(*this, c);  // may destroy this component: nothing after it
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FrameDriver::Reset();
        gContacts.clear();
    }
    void TearDown() override { FrameDriver::Reset(); }

    // A static floor whose top face is at y = 0 (around `x`).
    static GameObject* Floor(float width = 20, float x = 0, const std::string& name = "Floor") {
        GameObject* o = Scene::Get().CreateObject(name);
        // The box is 1 high and centred on the object, so it spans -1 to 0. With the default width
        // it reaches from x - 10 to x + 10.
        o->transform.SetPosition({x, -0.5f, 0});
        o->AddComponent<BoxCollider2D>()->size = {width, 1};
        return o;
    }

    static GameObject* Ball(const std::string& name, Vector2 at, float radius = 0.5f) {
        GameObject* o = Scene::Get().CreateObject(name);
        o->transform.SetPosition(Vector3(at));
        o->AddComponent<Rigidbody2D>();
        o->AddComponent<CircleCollider2D>()->radius = radius;
        return o;
    }

    static Rigidbody2D* Body(GameObject* o) { return o->GetComponent<Rigidbody2D>(); }
    static float Y(GameObject* o) { return o->transform.position().y; }

    // Steps physics alone (no end-of-frame flush) until `done` or `limit` steps.
    static void StepUntil(const std::function<bool()>& done, int limit = 300) {
        // The condition is tested before each step, so stepping stops right after the step that
        // meets it. Reaching the limit, by default 300 steps of 0.02 s or 6 s, raises no failure;
        // the caller has to check.
        for (int i = 0; i < limit && !done(); ++i) Physics2D::Step();
    }
};

// Box2D keeps a 0.01 skin round polygons and lets bodies sink 0.005 into each other.
constexpr float REST_TOLERANCE = 0.02f;

TEST_F(PhysicsTest, CircleComesToRestOnStaticFloorWhateverTheComponentOrder) {
    for (bool bodyFirst : {true, false}) {
        SCOPED_TRACE(bodyFirst ? "body first" : "collider first");
        FrameDriver::Reset();
        Floor();
        Template ball{"Ball", [bodyFirst](GameObject& root) {
                          if (bodyFirst) root.AddComponent<Rigidbody2D>();
                          root.AddComponent<CircleCollider2D>()->radius = 0.5f;
                          if (!bodyFirst) root.AddComponent<Rigidbody2D>();
                      }};
        GameObject* o = Instantiate(ball);
        // The body exists by now, so this also relies on a transform moved by code carrying its
        // body along.
        o->transform.SetPosition({0.25f, 4, 0});
        // One body for the floor and one for the ball. A collider added first must not leave a
        // static body of its own behind.
        EXPECT_EQ(Physics2D::bodyCount(), 2);
        FrameDriver::Step(1);
        EXPECT_EQ(Physics2D::awakeCount(), 1) << "the floor is never counted";

        // Together with the frame above this makes 90 frames, 3 s at 1/30 s each, for the fall
        // from 4. At rest the centre lies one radius above the floor's top, at 0.5.
        FrameDriver::Step(89);
        EXPECT_NEAR(Y(o), 0.5f, REST_TOLERANCE);
        EXPECT_NEAR(o->transform.position().x, 0.25f, 1e-3f);
        EXPECT_LT(Body(o)->velocity().Magnitude(), 0.01f);
        // Box2D puts a body to sleep only after it has been still for a while, hence 2 more
        // seconds.
        FrameDriver::Step(60);
        EXPECT_FALSE(Body(o)->IsAwake()) << "a resting body should fall asleep";
        EXPECT_EQ(Physics2D::awakeCount(), 0);
    }
}

TEST_F(PhysicsTest, ContactReachesEveryComponentOfBothObjectsOnceAfterTheStep) {
    // Two boxes on one object meet at x = 0; the ball lands on the seam, so
    // two fixture contacts begin in the same step for one pair of bodies.
    GameObject* floor = Scene::Get().CreateObject("Floor");
    for (float x : {-1.0f, 1.0f}) {
        auto* box = floor->AddComponent<BoxCollider2D>();
        // Each box is 2 wide, so the one at -1 covers -2 to 0 and the one at 1 covers 0 to 2. The
        // offset of -0.5 puts both tops at y = 0.
        box->size = {2, 1};
        box->offset = {x, -0.5f};
    }
    auto* floorRec = floor->AddComponent<Recorder>();
    GameObject* ball = Ball("Ball", {0, 3});
    auto* first = ball->AddComponent<Recorder>("Ball.1");
    auto* second = ball->AddComponent<Recorder>("Ball.2");
    bool sawWrittenBack = false;
    int stepAtContact = -1;
    first->onHit = [&](Recorder&, const Collision2D&) {
        // Delivered after the step: the world is unlocked and transforms are current.
        stepAtContact = Physics2D::stepCount();
        sawWrittenBack = Body(ball)->position() == ball->transform.position().xy();
        // Box2D does not allow bodies to be created while its world is locked in a step, so this
        // works only because delivery waits for the step to end.
        Scene::Get().CreateObject("MadeInHandler")->AddComponent<Rigidbody2D>();
    };

    FrameDriver::Step(60);

    // Two fixture contacts told to three recorders would give six entries; three shows that the
    // contacts are merged for the pair of bodies.
    ASSERT_EQ(gContacts.size(), 3u);
    // Either side may hear first, but the components of one object are told together, in the order
    // they were added.
    std::vector<std::string> ballFirst{"Ball.1>Floor", "Ball.2>Floor", "Floor>Ball"};
    std::vector<std::string> floorFirst{"Floor>Ball", "Ball.1>Floor", "Ball.2>Floor"};
    EXPECT_TRUE(gContacts == ballFirst || gContacts == floorFirst)
        << gContacts[0] << ", " << gContacts[1] << ", " << gContacts[2];
    EXPECT_EQ(second->count, 1);
    EXPECT_EQ(floorRec->count, 1);
    EXPECT_TRUE(sawWrittenBack);
    EXPECT_GT(stepAtContact, 0);
    EXPECT_NE(Scene::Get().Find("MadeInHandler"), nullptr);

    // What each side is told about the other.
    EXPECT_EQ(first->last.gameObject, floor);
    EXPECT_EQ(first->last.rigidbody, nullptr) << "a collider-only object has no Rigidbody2D";
    // Seen from the receiver, otherCollider is its own collider and collider is the one it hit.
    EXPECT_EQ(first->last.otherCollider, ball->GetComponent<CircleCollider2D>());
    // Only the name is compared, as either of the floor's two boxes may be the one reported.
    EXPECT_EQ(first->last.collider->gameObject().name, "Floor");
    EXPECT_EQ(floorRec->last.gameObject, ball);
    EXPECT_EQ(floorRec->last.rigidbody, Body(ball));
    EXPECT_EQ(floorRec->last.collider, ball->GetComponent<CircleCollider2D>());
    EXPECT_NEAR(floorRec->last.point.y, 0, 0.05f);
}

TEST_F(PhysicsTest, HandlersMayDestroyAndInstantiate) {
    GameObject* floor = Floor();
    auto* floorRec = floor->AddComponent<Recorder>();
    Template ballTemplate{"Dropped", [](GameObject& root) {
                              root.AddComponent<Rigidbody2D>();
                              root.AddComponent<CircleCollider2D>()->radius = 0.5f;
                          }};
    GameObject* ball = Ball("Ball", {0, 2});
    auto* ballRec = ball->AddComponent<Recorder>();
    GameObject* made = nullptr;
    ballRec->onHit = [&](Recorder& self, const Collision2D&) {
        // Destroy only marks the ball. It stays readable until the end of the frame, so the
        // floor's handler can still look at it, whichever side hears first.
        Destroy(&self.gameObject());
        made = Instantiate(ballTemplate);
        made->transform.SetPosition({3, 2, 0});
    };
    bool ballReadableInFloorHandler = false;
    floorRec->onHit = [&](Recorder&, const Collision2D& c) {
        // The floor later hears of "Dropped" as well, and that contact must not overwrite the
        // flag.
        if (c.gameObject->name == "Ball")
            ballReadableInFloorHandler = c.rigidbody == Body(c.gameObject) && c.collider != nullptr;
    };
    Ref<GameObject> ballRef(ball);

    FrameDriver::Step(30);

    EXPECT_FALSE(ballRef) << "Destroy inside a handler removes the object at the end of the frame";
    EXPECT_TRUE(ballReadableInFloorHandler);
    ASSERT_NE(made, nullptr);
    // The wide tolerance accepts -0.1 to 1.1, because the new ball was dropped part way through
    // these 30 frames and may still be falling.
    EXPECT_NEAR(Y(made), 0.5f, 0.6f);
    FrameDriver::Step(60);
    EXPECT_NEAR(Y(made), 0.5f, REST_TOLERANCE) << "a body made in a handler collides like any other";
    // One contact with the first ball and one with its replacement.
    EXPECT_EQ(floorRec->count, 2);
    EXPECT_EQ(Physics2D::bodyCount(), 2);
}

// The game's merge: the first of the pair's handlers switches both colliders
// off, makes the merged object and destroys both; the second still hears of
// the contact, sees its partner marked and does nothing.
TEST_F(PhysicsTest, PairMergesInsideItsHandler) {
    struct Merger : Component {
        bool merged = false;
        int heard = 0;
        void OnContactBegin(const Collision2D& c) override {
            ++heard;
            auto* partner = c.gameObject->GetComponent<Merger>();
            // The second handler of the pair stops at partner->merged. The object's own flag keeps
            // one that has already merged from merging again with a third, and the null check lets
            // go of objects that have no Merger.
            if (!partner || partner->merged || merged) return;
            merged = true;
            // Both old circles stay in the scene until the flush. Left on, they would overlap the
            // new circle, which is placed between them, and push it away.
            c.collider->SetEnabled(false);
            c.otherCollider->SetEnabled(false);
            GameObject* made = Scene::Get().CreateObject("Merged");
            // With radius 0.5 the circles touch at about -0.5 and 0.5, so the midpoint is close to
            // 0.
            made->transform.SetPosition((transform().position() + c.gameObject->transform.position()) * 0.5f);
            made->AddComponent<Rigidbody2D>()->SetGravityScale(0);
            made->AddComponent<CircleCollider2D>();
            Destroy(c.gameObject);
            Destroy(&gameObject());
        }
    };
    std::vector<Merger*> mergers;
    for (float x : {-1.0f, 1.0f}) {
        GameObject* o = Ball(x < 0 ? "Left" : "Right", {x, 0});
        Body(o)->SetGravityScale(0);
        // The sign turns the two towards each other: the one at -1 moves at 2, the one at 1 at -2.
        Body(o)->SetVelocity({-x * 2, 0});
        mergers.push_back(o->AddComponent<Merger>());
    }
    StepUntil([&] { return mergers[0]->heard > 0; });
    // These checks read components of objects marked for destruction, so they have to come before
    // the flush below.
    EXPECT_EQ(mergers[0]->heard, 1);
    EXPECT_EQ(mergers[1]->heard, 1);
    EXPECT_NE(mergers[0]->merged, mergers[1]->merged) << "exactly one side merges";
    Scene::Get().FlushDestroyed();
    GameObject* merged = Scene::Get().Find("Merged");
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(Scene::Get().Find("Left"), nullptr);
    EXPECT_EQ(Physics2D::bodyCount(), 1);
    EXPECT_NEAR(merged->transform.position().x, 0, 0.05f);
}

TEST_F(PhysicsTest, DestroyImmediateInsideHandlerIsSafe) {
    // One ball is removed at once by the floor's handler, another removes
    // itself from its own handler; a third, landing in the same step, must
    // still get its contact.
    GameObject* floor = Floor();
    auto* floorRec = floor->AddComponent<Recorder>();
    // Added after the recorder that removes the victim, so it comes later in the floor's
    // deliveries and would be told of an object that no longer exists.
    floor->AddComponent<Recorder>("Floor.2");
    GameObject* victim = Ball("Victim", {-3, 2});
    victim->AddComponent<Recorder>();
    GameObject* suicide = Ball("Suicide", {0, 2});
    suicide->AddComponent<Recorder>()->onHit = [](Recorder& self, const Collision2D&) {
        DestroyImmediate(&self.gameObject());
    };
    // Sits behind the recorder that destroys their common object, so its own delivery must be
    // skipped.
    suicide->AddComponent<Recorder>("Suicide.2");
    GameObject* bystander = Ball("Bystander", {3, 2});
    auto* bystanderRec = bystander->AddComponent<Recorder>();
    int bodiesAfterRemoval = -1;
    floorRec->onHit = [&](Recorder&, const Collision2D& c) {
        if (c.gameObject->name != "Victim") return;
        DestroyImmediate(c.gameObject);
        // Floor and three balls make 4 bodies, less the victim 3. The count holds only if the
        // victim's contact is delivered before Suicide removes itself.
        bodiesAfterRemoval = Physics2D::bodyCount();
    };
    // The raw pointers dangle once the objects are gone; a Ref turns false instead and can be
    // tested.
    Ref<GameObject> victimRef(victim), suicideRef(suicide);

    // All three balls have the same radius and start at the same height, so they land in the same
    // step, and the loop ends after the one that brings the bystander's contact.
    StepUntil([&] { return bystanderRec->count > 0; });

    EXPECT_FALSE(victimRef);
    EXPECT_FALSE(suicideRef);
    EXPECT_EQ(bodiesAfterRemoval, 3) << "DestroyImmediate removes the body at once";
    EXPECT_EQ(bystanderRec->count, 1);
    EXPECT_EQ(std::count(gContacts.begin(), gContacts.end(), "Suicide.2>Floor"), 0)
        << "no delivery to a component that is gone";
    EXPECT_EQ(std::count(gContacts.begin(), gContacts.end(), "Floor>Bystander"), 1);
    EXPECT_EQ(std::count(gContacts.begin(), gContacts.end(), "Floor.2>Bystander"), 1);
    EXPECT_EQ(std::count(gContacts.begin(), gContacts.end(), "Floor.2>Victim"), 0)
        << "the other side is gone: the rest of that pair is dropped";
    FrameDriver::Step(10);
    EXPECT_EQ(Physics2D::bodyCount(), 2);
}

TEST_F(PhysicsTest, DestroyedObjectStopsCollidingInTheNextStep) {
    GameObject* floor = Floor();
    GameObject* ball = Ball("Ball", {0, 1});
    auto* rec = ball->AddComponent<Recorder>();
    rec->onHit = [&](Recorder&, const Collision2D& c) { Destroy(c.gameObject); };

    // Physics is stepped alone here, because a whole frame would flush the floor away and hide
    // whether a marked object is still solid.
    StepUntil([&] { return rec->count > 0; });
    ASSERT_EQ(rec->count, 1);
    ASSERT_TRUE(floor->isPendingDestroy());
    // Without the end-of-frame flush the floor is still there, but no longer solid.
    for (int i = 0; i < 30; ++i) Physics2D::Step();
    // A solid floor would hold the centre at 0.5, so below -0.5 the ball has sunk through the
    // surface. The count staying at 1 shows that no new contact began on the way.
    EXPECT_LT(Y(ball), -0.5f);
    EXPECT_EQ(rec->count, 1);
    Scene::Get().FlushDestroyed();
    EXPECT_EQ(Physics2D::bodyCount(), 1);
}

TEST_F(PhysicsTest, SwitchedOffColliderTouchesNothing) {
    Floor();
    GameObject* ghost = Ball("Ghost", {-2, 2});
    ghost->GetComponent<CircleCollider2D>()->SetEnabled(false);
    auto* ghostRec = ghost->AddComponent<Recorder>();
    GameObject* late = Ball("Late", {2, 3});
    late->GetComponent<CircleCollider2D>()->SetEnabled(false);

    FrameDriver::Step(5);
    // The ball must still be clear of the floor when its collider comes on: above 1.0 its lower
    // edge is above 0.5. Otherwise it would start inside the floor instead of landing on it.
    ASSERT_GT(Y(late), 1.0f);
    late->GetComponent<CircleCollider2D>()->SetEnabled(true);
    FrameDriver::Step(60);

    EXPECT_LT(Y(ghost), -5);
    EXPECT_EQ(ghostRec->count, 0);
    EXPECT_NEAR(Y(late), 0.5f, REST_TOLERANCE) << "switched back on, it lands";
}

TEST_F(PhysicsTest, DeactivatedObjectLeavesTheWorldUntilReactivated) {
    GameObject* floor = Floor();
    GameObject* ball = Ball("Ball", {0, 6});
    FrameDriver::Step(10);
    // Taken before the object is switched off and compared before the next step, so gravity has no
    // chance to change it and the values must match exactly.
    Vector2 velocity = Body(ball)->velocity();
    ball->SetActive(false);
    float y = Y(ball);
    FrameDriver::Step(10);
    EXPECT_EQ(Y(ball), y) << "an inactive object's body does not move";
    ball->SetActive(true);
    EXPECT_EQ(Body(ball)->velocity(), velocity) << "it resumes as it was";
    FrameDriver::Step(1);
    EXPECT_LT(Y(ball), y);

    floor->SetActive(false);
    FrameDriver::Step(60);
    EXPECT_LT(Y(ball), -5) << "an inactive floor is not solid";
}

TEST_F(PhysicsTest, FrozenAxesHoldExactlyInAnyCombination) {
    // The constraints are bits in one value, so counting up to FreezeAll walks through their
    // combinations.
    for (uint8_t c = 0; c <= FreezeAll; ++c) {
        SCOPED_TRACE("constraints " + std::to_string(c));
        FrameDriver::Reset();
        GameObject* o = Ball("Piece", {1, 2});
        Rigidbody2D* rb = Body(o);
        rb->SetConstraints(c);
        rb->SetVelocity({3, 4});
        rb->SetAngularVelocity(90);

        // 15 frames are 0.5 s. Unhindered, x goes from 1 to about 1 + 3 * 0.5 = 2.5 and the angle
        // to about 90 * 0.5 = 45 degrees, comfortably past the limits of 2 and 30 used below.
        FrameDriver::Step(15);

        Vector2 p = rb->position();
        float angle = o->transform.rotation();
        if (c & FreezePositionX) {
            EXPECT_EQ(p.x, 1.0f);
            EXPECT_EQ(rb->velocity().x, 0.0f);
        } else {
            EXPECT_GT(p.x, 2.0f);
        }
        if (c & FreezePositionY) {
            EXPECT_EQ(p.y, 2.0f) << "held against gravity too";
            EXPECT_EQ(rb->velocity().y, 0.0f);
        } else {
            EXPECT_NE(p.y, 2.0f);
        }
        if (c & FreezeRotation) {
            EXPECT_EQ(angle, 0.0f);
            EXPECT_EQ(rb->angularVelocity(), 0.0f);
        } else {
            EXPECT_GT(angle, 30.0f);
        }
        EXPECT_EQ(o->transform.position().xy(), p) << "the transform follows the body";
    }
}

TEST_F(PhysicsTest, CodeMovesAndTurnsFrozenBodies) {
    GameObject* o = Ball("Piece", {0, 5});
    Rigidbody2D* rb = Body(o);
    rb->SetConstraints(FreezePositionY | FreezeRotation);
    FrameDriver::Step(3);
    // Constraints bind the simulation, not code: the frozen height changes from 5 to 7, and
    // gravity must then leave it there for the following frames.
    o->transform.SetPosition({1, 7, 0});
    o->transform.Rotate(30);
    FrameDriver::Step(10);
    EXPECT_EQ(rb->position(), Vector2(1, 7)) << "the frozen axis holds where code put it";
    EXPECT_NEAR(o->transform.rotation(), 30, 1e-4f);
}

TEST_F(PhysicsTest, MovePositionTakesEffectInTheNextStepOnFreeAxesOnly) {
    // A hanging piece: no gravity, height and rotation frozen, dragged sideways.
    GameObject* piece = Ball("Piece", {0, 5});
    Rigidbody2D* rb = Body(piece);
    rb->SetGravityScale(0);
    rb->SetConstraints(FreezePositionY | FreezeRotation);
    FrameDriver::Step(1);

    // The target height of 9 lies on a frozen axis and must be ignored, while x = 2 is kept for
    // the next step.
    rb->MovePosition({2, 9});
    EXPECT_EQ(rb->position(), Vector2(0, 5)) << "nothing moves before the step";
    // The frames at time scale 0 run no step, so the pending move must survive them and take
    // effect once time runs again.
    Time::SetTimeScale(0);
    FrameDriver::Step(3);
    EXPECT_EQ(rb->position(), Vector2(0, 5)) << "no step at time scale 0";
    Time::SetTimeScale(1);
    FrameDriver::Step(1);
    EXPECT_NEAR(rb->position().x, 2, 1e-4f);
    EXPECT_EQ(rb->position().y, 5.0f);
    // A frame can run two steps. If the velocity that carried the body to x = 2 remained, a second
    // step would take it past the target.
    EXPECT_EQ(rb->velocity(), Vector2(0, 0)) << "the move's velocity does not linger";
    FrameDriver::Step(10);
    EXPECT_NEAR(rb->position().x, 2, 1e-4f);

    for (float x : {2.5f, 3.0f, -1.0f}) {
        rb->MovePosition({x, 0});
        FrameDriver::Step(1);
        // One frame is enough whatever the distance, even for the 4 units from 3 back to -1.
        EXPECT_NEAR(piece->transform.position().x, x, 1e-4f);
        EXPECT_EQ(piece->transform.position().y, 5.0f);
    }

    // Released: it falls from rest where it was.
    rb->SetGravityScale(0.7f);
    rb->SetConstraints(None);
    FrameDriver::Step(3);
    EXPECT_LT(rb->position().y, 5.0f);
    // Dragging left no sideways speed behind, so the released piece falls straight down from the
    // last target.
    EXPECT_NEAR(rb->position().x, -1, 1e-4f);

    // A kinematic body (a catcher) is carried there too and stops.
    GameObject* catcher = Ball("Catcher", {0, 8});
    Body(catcher)->SetBodyType(RigidbodyType2D::Kinematic);
    Body(catcher)->MovePosition({4, 8});
    FrameDriver::Step(2);
    EXPECT_NEAR(Body(catcher)->position().x, 4, 1e-4f);
    EXPECT_EQ(Body(catcher)->velocity(), Vector2(0, 0));
}

TEST_F(PhysicsTest, StepsFollowGameTime) {
    struct Case {
        float timeScale;
        int frames;
        int steps;
    };
    // 1/30 s frames against 0.02 s steps: 5 steps every 3 frames.
    for (Case c : {Case{0, 30, 0}, Case{1, 3, 5}, Case{1, 30, 50}, Case{0.5f, 30, 25}, Case{2, 3, 10}}) {
        SCOPED_TRACE("scale " + std::to_string(c.timeScale) + ", " + std::to_string(c.frames) + " frames");
        FrameDriver::Reset();
        GameObject* ball = Ball("Ball", {0, 5});
        Time::SetTimeScale(c.timeScale);
        FrameDriver::Step(c.frames);
        // Steps are frames / 30 * scale / 0.02. For 30 frames at scale 0.5 that is 0.5 s or 25
        // steps, for 3 frames at scale 2 it is 0.2 s or 10.
        EXPECT_EQ(Physics2D::stepCount(), c.steps);
        if (c.steps == 0) {
            EXPECT_EQ(Y(ball), 5.0f);
        }
    }

    // A long frame runs at most 8 steps, and the backlog is dropped.
    FrameDriver::Reset();
    // One second would be 50 steps; 8 are run and the other 42 must not be caught up later.
    Physics2D::Simulate(1.0f);
    EXPECT_EQ(Physics2D::stepCount(), 8);
    // Exactly one step's worth of time: any backlog kept from the call above would push the count
    // beyond 9.
    Physics2D::Simulate(0.02f);
    EXPECT_EQ(Physics2D::stepCount(), 9);
}

TEST_F(PhysicsTest, RescaledColliderIsRebuiltBeforeTheNextStep) {
    Floor();
    GameObject* plain = Ball("Plain", {-3, 2});
    GameObject* grown = Ball("Grown", {3, 2});
    grown->transform.SetLocalScale({2, 2, 1});  // as the game scales each piece after making it
    FrameDriver::Step(90);
    EXPECT_NEAR(Y(plain), 0.5f, REST_TOLERANCE);
    EXPECT_NEAR(Y(grown), 1.0f, REST_TOLERANCE);
    EXPECT_FLOAT_EQ(grown->GetComponent<CircleCollider2D>()->bounds().extents.x, 1.0f);

    // Rescaling a sleeping body wakes it with its new size.
    ASSERT_FALSE(Body(plain)->IsAwake());
    // Under uneven scale a circle takes the larger factor: 0.5 * 3 = 1.5. The ball, resting at
    // 0.5, now reaches 1 unit into the floor and has to be pushed up to 1.5.
    plain->transform.SetLocalScale({3, 1, 1});
    FrameDriver::Step(60);
    EXPECT_NEAR(Y(plain), 1.5f, REST_TOLERANCE);
}

TEST_F(PhysicsTest, MassHoldsWhateverTheColliderSize) {
    // A head-on hit without bounce leaves both moving together at
    // m1 v / (m1 + m2): only true if density follows the set mass.
    GameObject* small = Ball("Small", {-3, 0}, 0.25f);
    GameObject* large = Ball("Large", {0, 0}, 0.5f);
    // The radius becomes 1 against 0.25, an area 16 times as large. With equal densities the
    // masses would stand at 16 to 1 instead of the 3 to 1 set below.
    large->transform.SetLocalScale({2, 2, 1});
    for (GameObject* o : {small, large}) {
        Body(o)->SetGravityScale(0);
        o->GetComponent<CircleCollider2D>()->friction = 0;
    }
    Body(small)->SetMass(1);
    Body(large)->SetMass(3);
    Body(small)->SetVelocity({4, 0});
    // The gap is 3 - 0.25 - 1 = 1.75 units, covered at speed 4 in about 0.44 s, so the hit falls
    // well within this second.
    FrameDriver::Step(30);
    // 1 * 4 / (1 + 3) = 1. The next check is the total momentum, which would stay at 4 even if the
    // two bounced apart.
    EXPECT_NEAR(Body(large)->velocity().x, 1.0f, 0.02f);
    EXPECT_NEAR(Body(small)->velocity().x + 3 * Body(large)->velocity().x, 4.0f, 0.02f);
}

TEST_F(PhysicsTest, KinematicFreezeStopsPiecesExactlyWhereTheyAre) {
    Floor();
    std::vector<GameObject*> pieces;
    for (int i = 0; i < 6; ++i)
        pieces.push_back(Ball("Piece" + std::to_string(i), {i * 0.3f - 0.8f, 1 + i * 1.1f}));
    Body(pieces[0])->SetAngularVelocity(200);
    FrameDriver::Step(25);  // still tumbling
    std::vector<Vector3> where;
    std::vector<float> turn;
    for (GameObject* p : pieces) {
        Rigidbody2D* rb = Body(p);
        // A kinematic body keeps whatever velocity it has, since neither gravity nor contacts slow
        // it, so a piece still tumbling has to be stopped first.
        rb->SetVelocity({0, 0});
        rb->SetConstraints(FreezeAll);
        rb->SetBodyType(RigidbodyType2D::Kinematic);
        where.push_back(p->transform.position());
        turn.push_back(p->transform.rotation());
    }
    // A late piece falls on the top one and must not shift it.
    Ball("Late", {where.back().x, 12})->AddComponent<Recorder>();
    FrameDriver::Step(90);
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Compared exactly, not within a tolerance: neither gravity, the overlaps in the heap nor
        // the late piece may shift a frozen one at all.
        EXPECT_EQ(pieces[i]->transform.position(), where[i]) << pieces[i]->name;
        EXPECT_EQ(pieces[i]->transform.rotation(), turn[i]) << pieces[i]->name;
    }
    // rfind with position 0 matches only at the start of the string, so this asks whether the late
    // ball was told of a hit on any of the pieces.
    EXPECT_TRUE(std::any_of(gContacts.begin(), gContacts.end(), [](const std::string& s) {
        return s.rfind("Late>Piece", 0) == 0;
    })) << "frozen pieces are still solid";
}

TEST_F(PhysicsTest, BodiesAreWrittenBackThroughTheParent) {
    GameObject* parent = Scene::Get().CreateObject("Parent");
    parent->transform.SetPosition({10, 2, 0});
    parent->transform.SetLocalRotation(90);
    parent->transform.SetLocalScale({2, 2, 1});
    GameObject* ball = Scene::Get().CreateObject("Ball", parent);
    // Through the parent, (1, 0) is scaled by 2 to (2, 0), turned by 90 degrees to (0, 2) and
    // moved by (10, 2) to (10, 4).
    ball->transform.SetLocalPosition({1, 0, 3});  // world (10, 4)
    ball->AddComponent<Rigidbody2D>()->SetAngularVelocity(45);
    ball->AddComponent<CircleCollider2D>();
    EXPECT_NEAR(Body(ball)->position().x, 10, 1e-5f);
    EXPECT_NEAR(Body(ball)->position().y, 4, 1e-5f);

    FrameDriver::Step(15);
    Vector3 world = ball->transform.position();
    EXPECT_NEAR(world.x, Body(ball)->position().x, 1e-4f);
    EXPECT_NEAR(world.y, Body(ball)->position().y, 1e-4f);
    EXPECT_LT(world.y, 3.0f);
    EXPECT_FLOAT_EQ(world.z, 3) << "depth is the scene's, not the physics'";
    // The world angle is the parent's 90 degrees plus 45 degrees per second over 0.5 s, together
    // 112.5.
    EXPECT_NEAR(ball->transform.rotation(), 90 + 45 * 0.5f, 0.5f);

    // Code moving the child in local terms moves the body in world terms.
    ball->transform.SetLocalPosition({0, -1, 3});  // world (12, 2)
    Physics2D::Step();
    EXPECT_NEAR(Body(ball)->position().x, 12, 0.01f);
}

TEST_F(PhysicsTest, ColliderOnlyObjectIsStaticUntilItGetsABody) {
    GameObject* crate = Scene::Get().CreateObject("Crate");
    crate->transform.SetPosition({0, 5, 0});
    crate->AddComponent<BoxCollider2D>();
    FrameDriver::Step(10);
    EXPECT_EQ(Y(crate), 5.0f);
    crate->AddComponent<Rigidbody2D>();
    // The collider alone already had one static body, so a count of 1 means that it was replaced,
    // not joined by a second.
    EXPECT_EQ(Physics2D::bodyCount(), 1) << "the static host gives way to the Rigidbody2D";
    FrameDriver::Step(10);
    EXPECT_LT(Y(crate), 4.5f);
    // The collider's fixture belonged to the static body and must have been made anew on the
    // Rigidbody2D's.
    EXPECT_NE(crate->GetComponent<BoxCollider2D>()->fixture(), nullptr);
}

TEST_F(PhysicsTest, SamePileSameResult) {
    auto run = [] {
        FrameDriver::Reset();
        Pile pile = BuildPile({.count = 60});
        uint64_t start = HashPile(pile);
        FrameDriver::Step(120);
        // Guards the comparison below: if the hash did not react to movement, two runs would match
        // whatever the simulation did.
        EXPECT_NE(HashPile(pile), start);
        return HashPile(pile);
    };
    uint64_t first = run();
    EXPECT_EQ(run(), first);
}

// A pile dropped after other bodies came and went (the broadphase reuses
// their slots in another order) lands elsewhere than in a fresh world, unless
// the world is restarted first; the restart keeps what lives on, motion too.
TEST_F(PhysicsTest, RestartedWorldStepsAsAFreshOne) {
    auto drop = [](bool history, bool restart) {
        FrameDriver::Reset();
        GameObject* floor = Floor(12);
        // It spans x from 35 to 45 and the old balls start between 38 and 42, while the main floor
        // ends at 6.
        Floor(10, 40, "FarFloor");  // where the bodies that come and go play, out of the pile's way
        GameObject* mover = Ball("Mover", {-3, 6});
        mover->GetComponent<Rigidbody2D>()->SetVelocity({2, 0});
        if (history) {
            for (int i = 0; i < 12; ++i)
                Ball("Old" + std::to_string(i), {float(i % 5) + 38, 2.0f + float(i)});
            FrameDriver::Step(40);
            // The odd-numbered balls go first and the even ones a frame later, both from the
            // highest number down, so their broadphase slots are freed out of order.
            for (int i = 11; i >= 0; i -= 2) Destroy(GameObject::Find("Old" + std::to_string(i)));
            FrameDriver::Step(1);
            for (int i = 10; i >= 0; i -= 2) Destroy(GameObject::Find("Old" + std::to_string(i)));
            FrameDriver::Step(1);
        } else {
            // 40 + 1 + 1 frames, as in the other branch, so that the mover has travelled equally
            // long and only the history differs.
            FrameDriver::Step(42);
        }
        Vector2 velocityBefore = mover->GetComponent<Rigidbody2D>()->velocity();
        if (restart) {
            // Has to come before the pile is built, so that the pile's bodies enter a world
            // without leftovers from the old ones.
            Physics2D::Restart();
            EXPECT_EQ(mover->GetComponent<Rigidbody2D>()->velocity(), velocityBefore);
            // The floor must have a fixture in the restarted world as well, or the pile would fall
            // through it.
            EXPECT_NE(floor->GetComponent<BoxCollider2D>()->fixture(), nullptr);
        }
        Pile pile = BuildPile({.count = 40});
        FrameDriver::Step(150);
        return HashPile(pile);
    };
    // The reference run is restarted too, so that the run compared with it next differs in the
    // history alone.
    uint64_t fresh = drop(false, true);
    EXPECT_EQ(drop(true, true), fresh);
    EXPECT_NE(drop(true, false), fresh) << "the history no longer shows: this test proves nothing";
}

TEST_F(PhysicsTest, BadValuesAreRefusedWithALogLine) {
    GameObject* ball = Ball("Ball", {0, 5});
    Rigidbody2D* rb = Body(ball);
    // Empties the log, so that the count below covers only lines written by the four bad calls.
    Debug::TakeLines();
    rb->SetMass(-1);
    rb->SetVelocity({NAN, 0});
    rb->MovePosition({0, INFINITY});
    rb->SetDrag(-3);
    EXPECT_GE(Debug::TakeLines().size(), 3u);
    EXPECT_GT(rb->mass(), 0);
    EXPECT_EQ(rb->drag(), 0);
    // A NaN accepted as velocity would spread to the position in the next step. That the ball also
    // falls shows that the body still takes part in the simulation.
    FrameDriver::Step(5);
    EXPECT_TRUE(std::isfinite(Y(ball)));
    EXPECT_LT(Y(ball), 5.0f);
}

}  // namespace
