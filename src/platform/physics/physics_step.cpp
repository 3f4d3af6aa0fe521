// One fixed step: sync in, b2World::Step, sync out, contact delivery.

#include <string>

#include "platform/physics/physics_world.h"
#include "platform/scene/log.h"
#include "platform/scene/time.h"

using namespace physics_internal;

// Reports a pair of bodies once per step however many of their fixtures meet; the key is ordered
// by address so that both orders of the pair match. The seen set is emptied after each step, so
// another fixture pair that meets later reports the same bodies again. Ids are recorded instead of
// pointers because a handler may destroy an object before its contact is delivered.
void ContactCollector::BeginContact(b2Contact* contact) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    b2Body* ba = fa->GetBody();
    b2Body* bb = fb->GetBody();
    BodyPair key = ba < bb ? BodyPair{ba, bb} : BodyPair{bb, ba};
    if (!seen.insert(key).second) return;
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    // With no manifold points, as for a sensor, the world points are not filled in, so the middle
    // between the bodies is used: (0, 0) and (2, 4) give (1, 2).
    Vector2 point = contact->GetManifold()->pointCount > 0
                        ? FromB2(wm.points[0])
                        : FromB2(0.5f * (ba->GetPosition() + bb->GetPosition()));
    begins.push_back({LinkOf(ba)->owner->GetInstanceId(), LinkOf(bb)->owner->GetInstanceId(),
                      ColliderOf(fa)->GetInstanceId(), ColliderOf(fb)->GetInstanceId(), point});
}

// Before the step: game code's moves, rescales, move targets, frozen axes.
void PhysicsWorld::PrepareBody(b2Body* b, BodyLink& link) {
    GameObject& o = *link.owner;
    if (o.isPendingDestroy()) {
        if (b->IsEnabled()) b->SetEnabled(false);
        return;
    }
    // The stamp stays old while the body is disabled, so a move made meanwhile is noticed once it
    // is enabled again.
    if (!b->IsEnabled()) return;
    Transform& t = o.transform;
    uint64_t stamp = PoseStamp(t);
    Rigidbody2D* rb = link.rigidbody;
    if (stamp != link.poseStamp) {
        // Stored even if the pose turns out not to be finite, so that the error is logged once per
        // write and not at every step.
        link.poseStamp = stamp;
        Vector2 pos = t.position().xy();
        float angle = t.rotation() * DEG2RAD;
        if (Finite(pos) && std::isfinite(angle)) {
            if (pos.x != link.writtenPos.x || pos.y != link.writtenPos.y || angle != link.writtenAngle) {
                b->SetTransform(ToB2(pos), angle);
                b->SetAwake(true);
                link.writtenPos = ToB2(pos);
                link.writtenAngle = angle;
                // Moved by game code: frozen axes hold the new place.
                if (rb) {
                    rb->_frozenPos = pos;
                    rb->_frozenAngle = angle;
                }
            }
        } else {
            Debug::LogError("physics: transform of " + o.name + " is not finite; body left where it was");
        }
        RebuildFixtures(b, t.lossyScale(), true);
    } else {
        RebuildFixtures(b, {}, false);  // same scale: only the colliders' own fields can have changed
    }
    if (!rb) return;

    uint8_t frozen = rb->_constraints;
    if (rb->_hasMoveTarget) {
        rb->_hasMoveTarget = false;
        b2Vec2 target = ToB2(rb->_moveTarget);
        if (frozen & FreezePositionX) target.x = rb->_frozenPos.x;
        if (frozen & FreezePositionY) target.y = rb->_frozenPos.y;
        // Box2D clamps a step's travel to b2_maxTranslation: a longer move is
        // a teleport, as is any move of a static body.
        b2Vec2 travel = target - b->GetPosition();
        // With Box2D's default limit of 2 units the bound is 0.9 * 4 = 3.6, so moves from about
        // 1.9 units on teleport.
        if (b->GetType() == b2_staticBody || travel.LengthSquared() >= 0.9f * b2_maxTranslationSquared) {
            b->SetTransform(target, b->GetAngle());
            b->SetAwake(true);
        } else {
            // A velocity that lands on the target in one step, so the move
            // pushes what is in the way instead of tunnelling through it.
            link.moving = true;
            link.velocityBeforeMove = b->GetLinearVelocity();
            link.gravityBeforeMove = b->GetGravityScale();
            link.dampingBeforeMove = b->GetLinearDamping();
            // Gravity and damping would change the velocity during the step and make the body miss
            // the target. Covering 0.1 units in a step of 0.02 s takes a velocity of 5.
            b->SetGravityScale(0);
            b->SetLinearDamping(0);
            b->SetLinearVelocity((1.0f / Time::fixedDeltaTime) * travel);
            b->SetAwake(true);
        }
    }
    if (frozen == None || b->GetType() == b2_staticBody) return;
    if (frozen & FreezePosition) {
        b2Vec2 v = b->GetLinearVelocity();
        b2Vec2 cancel(0, 0);
        // During a move the gravity scale is 0, so nothing is cancelled. Otherwise mass 2 at scale
        // 1 needs a force of +19.62 against a GRAVITY.y of -9.81.
        float weight = b->GetMass() * b->GetGravityScale();
        if (frozen & FreezePositionX) {
            v.x = 0;
            cancel.x = -weight * GRAVITY.x;
        }
        if (frozen & FreezePositionY) {
            v.y = 0;
            cancel.y = -weight * GRAVITY.y;
        }
        b->SetLinearVelocity(v);
        // Box2D clears forces after each step, so this is applied anew every time; false leaves a
        // sleeping body asleep.
        if (b->GetType() == b2_dynamicBody) b->ApplyForceToCenter(cancel, false);
    }
    if ((frozen & FreezeRotation) && b->GetAngularVelocity() != 0) b->SetAngularVelocity(0);
}

// After the step: undo move velocities, put frozen axes back, write the pose
// to the transform.
void PhysicsWorld::FinishBody(b2Body* b, BodyLink& link) {
    Rigidbody2D* rb = link.rigidbody;
    if (!rb || !b->IsEnabled() || b->GetType() == b2_staticBody) return;
    uint8_t frozen = rb->_constraints;
    if (link.moving) {
        link.moving = false;
        b->SetGravityScale(link.gravityBeforeMove);
        b->SetLinearDamping(link.dampingBeforeMove);
        // Restored before the frozen axes are handled below, so that a velocity along a frozen
        // axis from before the move is zeroed too.
        b->SetLinearVelocity(link.velocityBeforeMove);
    }
    if (frozen != None) {
        b2Vec2 p = b->GetPosition();
        float a = b->GetAngle();
        b2Vec2 held = p;
        float heldAngle = a;
        b2Vec2 v = b->GetLinearVelocity();
        if (frozen & FreezePositionX) {
            held.x = rb->_frozenPos.x;
            v.x = 0;
        }
        if (frozen & FreezePositionY) {
            held.y = rb->_frozenPos.y;
            v.y = 0;
        }
        if (frozen & FreezeRotation) heldAngle = rb->_frozenAngle;
        if (held != p || heldAngle != a) b->SetTransform(held, heldAngle);
        if (v != b->GetLinearVelocity()) b->SetLinearVelocity(v);
        if ((frozen & FreezeRotation) && b->GetAngularVelocity() != 0) b->SetAngularVelocity(0);
    }
    b2Vec2 p = b->GetPosition();
    float a = b->GetAngle();
    // A body that did not move leaves its transform unwritten, so this adds no change to its own
    // stamp or its children's.
    if (p == link.writtenPos && a == link.writtenAngle) return;
    Transform& t = link.owner->transform;
    t.SetPosition(Vector3(FromB2(p), t.position().z));
    t.SetRotation(a * RAD2DEG);
    link.writtenPos = p;
    link.writtenAngle = a;
    // Taken after both writes; otherwise the next PrepareBody would see this pose as a move by
    // game code.
    link.poseStamp = PoseStamp(t);
}

void PhysicsWorld::Deliver(const ContactBegin& c, bool aSide) {
    ObjectId self = aSide ? c.objectA : c.objectB;
    ObjectId other = aSide ? c.objectB : c.objectA;
    ObjectId selfCollider = aSide ? c.colliderA : c.colliderB;
    ObjectId otherCollider = aSide ? c.colliderB : c.colliderA;
    GameObject* me = Resolve<GameObject>(self);
    if (!me) return;
    _receivers.clear();
    for (const auto& comp : me->components()) _receivers.emplace_back(comp.get());
    // Handlers may destroy either side at once: resolve both before each call.
    for (size_t i = 0; i < _receivers.size(); ++i) {
        me = Resolve<GameObject>(self);
        GameObject* them = Resolve<GameObject>(other);
        if (!me || !them || !me->activeInHierarchy()) return;
        Component* receiver = _receivers[i].get();
        if (!receiver) continue;
        Collision2D hit;
        hit.gameObject = them;
        hit.rigidbody = them->GetComponent<Rigidbody2D>();
        hit.collider = Resolve<Collider2D>(otherCollider);
        hit.otherCollider = Resolve<Collider2D>(selfCollider);
        hit.point = c.point;
        receiver->OnContactBegin(hit);
    }
}

void PhysicsWorld::DeliverContacts() {
    // Swapped out so that handlers run over a list the collector no longer writes to.
    _delivering.swap(_contacts.begins);
    _contacts.Clear();
    for (const ContactBegin& c : _delivering) {
        Deliver(c, true);
        Deliver(c, false);
    }
    _delivering.clear();
    _receivers.clear();
}

// PrepareBody covers objects marked between steps; this catches those marked by contact handlers,
// so that Box2D queries made before the next step no longer find them.
void PhysicsWorld::DisablePendingDestroy() {
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext())
        if (b->IsEnabled() && LinkOf(b)->owner->isPendingDestroy()) b->SetEnabled(false);
}

void PhysicsWorld::Step() {
    if (_inStep) {
        Debug::LogError("Physics2D: a step was asked for inside a step; ignored");
        return;
    }
    _inStep = true;
    // Preparing may rebuild fixtures but never adds or removes bodies.
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) PrepareBody(b, *LinkOf(b));
    world.Step(Time::fixedDeltaTime, VELOCITY_ITERATIONS, POSITION_ITERATIONS);
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) FinishBody(b, *LinkOf(b));
    ++steps;
    // Delivered only after the transforms are written and with the world unlocked, so handlers may
    // make or destroy bodies. _inStep is still true, which is what turns away a nested Step,
    // Simulate or Restart.
    DeliverContacts();
    DisablePendingDestroy();
    _inStep = false;
}

// Advances the bodies without any sync: transforms are neither read nor written, steps does not
// count it and its contacts are thrown away.
void PhysicsWorld::StepWorldOnly() {
    world.Step(Time::fixedDeltaTime, VELOCITY_ITERATIONS, POSITION_ITERATIONS);
    _contacts.Clear();
}

void PhysicsWorld::Simulate(float dt) {
    Physics2D::_simulatedFrame = Time::frameCount();
    // Written as a negation so that NaN is turned away along with zero and negative times.
    if (!(dt > 0) || !std::isfinite(dt)) return;
    if (_inStep) {
        Debug::LogError("Physics2D: Simulate inside a step; ignored");
        return;
    }
    const double step = Time::fixedDeltaTime;
    _accumulator += dt;
    // A hair of slack so a frame that is a whole number of steps in exact
    // arithmetic does not lose one to rounding.
    const double slack = step * 1e-6;
    int n = 0;
    // With a step of 0.02, a frame of 0.05 runs two steps and leaves 0.01 for the next frame.
    while (_accumulator + slack >= step) {
        if (n == MAX_STEPS_PER_FRAME) {
            // A frame of 1 s at 0.02 runs 8 steps and drops the other 0.84 s.
            _accumulator = 0;  // the backlog is dropped, not carried into later frames
            break;
        }
        Step();
        _accumulator -= step;
        ++n;
    }
    // The slack can let a step run slightly early, which leaves a tiny negative rest.
    if (_accumulator < 0) _accumulator = 0;
}
