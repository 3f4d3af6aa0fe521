// The components' and Physics2D's side: values kept on the components and
// handed to the world when there is a body.

#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/physics/physics_world.h"
#include "platform/scene/log.h"

using namespace physics_internal;

// ---------------------------------------------------------------- Rigidbody2D

namespace {
PhysicsWorld& World() {
    return PhysicsWorld::Get();
}
}  // namespace

Rigidbody2D::~Rigidbody2D() {
    // Normally gone in OnDestroy; this covers a component that never came alive.
    if (_body && PhysicsWorld::IfExists()) World().DestroyBody(*this, false);
}

void Rigidbody2D::OnEnable() {
    // The result is dereferenced without a check, so EnsureBody has to hand back a body here.
    b2Body* b = World().EnsureBody(*this);
    // An object already marked for destruction keeps its body switched off, so enabling the
    // component late cannot bring it back into collisions.
    if (!gameObject().isPendingDestroy() && !b->IsEnabled()) b->SetEnabled(true);
    b->SetAwake(true);
}

void Rigidbody2D::OnDisable() {
    // The body is only switched off, not destroyed, so its position and velocity are still there
    // when OnEnable switches it on again.
    if (_body) _body->SetEnabled(false);
}

void Rigidbody2D::OnDestroy() {
    if (PhysicsWorld::IfExists()) World().DestroyBody(*this, true);
}

void Rigidbody2D::SetBodyType(RigidbodyType2D t) {
    if (t == _type) return;
    _type = t;
    if (!_body) return;
    _body->SetType(ToB2(t));
    // Box2D's SetType recomputes mass data from the fixtures, so our mass and the constraints have
    // to be applied again after it.
    World().UpdateMass(_body);
    World().ApplyConstraints(*this);
    _body->SetAwake(true);
}

void Rigidbody2D::SetGravityScale(float g) {
    // A NaN or infinity would spread into the body's velocity and position in the next step, so
    // the old scale is kept.
    if (!std::isfinite(g)) {
        Debug::LogWarning("Rigidbody2D::SetGravityScale: not finite, ignored on " + gameObject().name);
        return;
    }
    _gravityScale = g;
    if (!_body) return;
    _body->SetGravityScale(g);
    _body->SetAwake(true);  // a resting body must feel the new gravity
}

void Rigidbody2D::SetMass(float kg) {
    if (!std::isfinite(kg) || kg <= 0) {
        Debug::LogWarning("Rigidbody2D::SetMass: " + std::to_string(kg) + " on " + gameObject().name +
                          " is not a mass; using " + std::to_string(MIN_MASS));
        kg = MIN_MASS;
    }
    // Tiny positive masses are raised to MIN_MASS here without a warning; zero, negative and
    // non-finite ones were already replaced above.
    _mass = std::max(kg, MIN_MASS);
    if (!_body) return;
    World().UpdateMass(_body);
    _body->SetAwake(true);
}

void Rigidbody2D::SetAngularDrag(float d) {
    // Bad input becomes 0 rather than leaving the old value: both -1 and NaN store 0, with no
    // warning.
    _angularDrag = std::isfinite(d) ? std::max(0.0f, d) : 0.0f;  // Box2D asserts on negative damping
    if (_body) _body->SetAngularDamping(_angularDrag);
}

void Rigidbody2D::SetDrag(float d) {
    _drag = std::isfinite(d) ? std::max(0.0f, d) : 0.0f;
    if (_body) _body->SetLinearDamping(_drag);
}

Vector2 Rigidbody2D::velocity() const {
    // Once a body exists it is the source of truth; _velocity then only holds the last value set
    // and goes stale as the simulation runs.
    return _body ? FromB2(_body->GetLinearVelocity()) : _velocity;
}

void Rigidbody2D::SetVelocity(Vector2 v) {
    if (!Finite(v)) {
        Debug::LogWarning("Rigidbody2D::SetVelocity: not finite, ignored on " + gameObject().name);
        return;
    }
    // Frozen components are dropped before storing, so the field and the body agree: with
    // FreezePositionY, (3, 5) becomes (3, 0).
    if (_constraints & FreezePositionX) v.x = 0;
    if (_constraints & FreezePositionY) v.y = 0;
    _velocity = v;
    if (!_body) return;
    _body->SetLinearVelocity(ToB2(v));
    _body->SetAwake(true);
}

float Rigidbody2D::angularVelocity() const {
    // Degrees outside, radians inside Box2D; the stored fallback is already in degrees and needs
    // no conversion.
    return _body ? _body->GetAngularVelocity() * RAD2DEG : _angularVelocity;
}

void Rigidbody2D::SetAngularVelocity(float degPerSec) {
    if (!std::isfinite(degPerSec)) {
        Debug::LogWarning("Rigidbody2D::SetAngularVelocity: not finite, ignored on " + gameObject().name);
        return;
    }
    if (_constraints & FreezeRotation) degPerSec = 0;
    _angularVelocity = degPerSec;
    if (!_body) return;
    _body->SetAngularVelocity(degPerSec * DEG2RAD);
    _body->SetAwake(true);
}

void Rigidbody2D::SetConstraints(uint8_t c) {
    // Bits outside FreezeAll (7) are discarded, so 0xFF is stored as 7 and 8 as 0.
    _constraints = c & FreezeAll;
    // Frozen axes hold where the body is now.
    if (_body) {
        // The anchor is taken again on each call, even if the flags do not change, and must be set
        // before ApplyConstraints runs.
        _frozenPos = FromB2(_body->GetPosition());
        _frozenAngle = _body->GetAngle();
    } else {
        _frozenPos = transform().position().xy();
        _frozenAngle = transform().rotation() * DEG2RAD;
    }
    // This clears only the stored velocities; a live body is left to ApplyConstraints.
    if (_constraints & FreezePositionX) _velocity.x = 0;
    if (_constraints & FreezePositionY) _velocity.y = 0;
    if (_constraints & FreezeRotation) _angularVelocity = 0;
    if (!_body) return;
    World().ApplyConstraints(*this);
    _body->SetAwake(true);
}

void Rigidbody2D::MovePosition(Vector2 worldTarget) {
    if (!Finite(worldTarget)) {
        Debug::LogWarning("Rigidbody2D::MovePosition: target not finite, ignored on " + gameObject().name);
        return;
    }
    // Only the request is recorded, so position() keeps returning the old place until a step
    // carries it out.
    _moveTarget = worldTarget;
    _hasMoveTarget = true;
}

Vector2 Rigidbody2D::position() const {
    return _body ? FromB2(_body->GetPosition()) : transform().position().xy();
}

bool Rigidbody2D::IsAwake() const {
    // Box2D keeps the awake flag apart from the enabled one, so a disabled body has to be ruled
    // out explicitly.
    return _body && _body->IsEnabled() && _body->IsAwake();
}

// ---------------------------------------------------------------- Colliders

Collider2D::~Collider2D() {
    if (_fixture && PhysicsWorld::IfExists()) World().DetachCollider(*this);
}

void Collider2D::OnEnable() {
    World().AttachCollider(*this);
}
void Collider2D::OnDisable() {
    if (PhysicsWorld::IfExists()) World().DetachCollider(*this);
}
void Collider2D::OnDestroy() {
    if (PhysicsWorld::IfExists()) World().DetachCollider(*this);
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
    return GetComponent<Rigidbody2D>();
}

// Worked out from the transform and the collider's fields, not from the fixture, so it also
// answers while the collider is disabled.
Bounds Collider2D::bounds() const {
    const Transform& t = transform();
    Vector3 s = t.lossyScale();
    float r = t.rotation() * DEG2RAD, cs = std::cos(r), sn = std::sin(r);
    // The offset is scaled first and rotated after. Offset (1, 0) at scale 2 and 90 degrees
    // becomes (2, 0), then lands at (0, 2) from the position.
    Vector2 off{offset.x * s.x, offset.y * s.y};
    Vector3 p = t.position();
    Vector3 center{p.x + cs * off.x - sn * off.y, p.y + sn * off.x + cs * off.y, p.z};
    Vector3 extents;
    if (auto* circle = dynamic_cast<const CircleCollider2D*>(this)) {
        float wr = circle->WorldRadius();
        extents = {wr, wr, 0};
    } else {
        // The cast relies on every collider that is not a circle being a box; a new shape needs
        // its own branch before this one.
        Vector2 half = static_cast<const BoxCollider2D*>(this)->WorldSize() / 2;
        // Half sizes of the upright box around the rotated one: a 4 by 2 box at 90 degrees has
        // half (2, 1) and gives extents (1, 2).
        extents = {std::abs(cs) * half.x + std::abs(sn) * half.y,
                   std::abs(sn) * half.x + std::abs(cs) * half.y, 0};
    }
    return {center, extents};
}

float CircleCollider2D::WorldRadius() const {
    Vector3 s = transform().lossyScale();
    // A circle cannot become an ellipse, so the larger axis wins and mirroring is ignored: radius
    // 0.5 at scale (2, -3) gives 1.5.
    return radius * std::max(std::abs(s.x), std::abs(s.y));
}
float CircleCollider2D::WorldArea() const {
    // The floor keeps the area above zero for a zero radius or scale, since the density is derived
    // from mass and area.
    float r = std::max(WorldRadius(), MIN_EXTENT);
    return b2_pi * r * r;
}

Vector2 BoxCollider2D::WorldSize() const {
    Vector3 s = transform().lossyScale();
    return {std::abs(size.x * s.x), std::abs(size.y * s.y)};
}
float BoxCollider2D::WorldArea() const {
    Vector2 w = WorldSize();
    // MIN_EXTENT is a half size, hence the doubling, and each side is floored separately so one
    // flat side cannot make the area zero.
    return std::max(w.x, 2 * MIN_EXTENT) * std::max(w.y, 2 * MIN_EXTENT);
}

// ---------------------------------------------------------------- Physics2D

Vector2 Physics2D::gravity() {
    return FromB2(GRAVITY);
}
void Physics2D::Simulate(float scaledDeltaTime) {
    World().Simulate(scaledDeltaTime);
}
void Physics2D::Step() {
    World().Step();
}
void Physics2D::StepWorldOnly() {
    World().StepWorldOnly();
}
int Physics2D::stepCount() {
    return PhysicsWorld::IfExists() ? World().steps : 0;
}
uint32_t Physics2D::engineVersion() {
    return uint32_t(b2_version.major * 10000 + b2_version.minor * 100 + b2_version.revision);
}
int Physics2D::bodyCount() {
    return PhysicsWorld::IfExists() ? World().world.GetBodyCount() : 0;
}
int Physics2D::awakeCount() {
    if (!PhysicsWorld::IfExists()) return 0;
    int n = 0;
    // Kinematic bodies count as well as dynamic ones; static and disabled bodies are left out.
    for (const b2Body* b = World().world.GetBodyList(); b; b = b->GetNext())
        if (b->GetType() != b2_staticBody && b->IsAwake() && b->IsEnabled()) ++n;
    return n;
}
void Physics2D::SetSleepingAllowed(bool allowed) {
    // Switching sleep off also makes Box2D wake the bodies that are already asleep.
    World().world.SetAllowSleeping(allowed);
}
void Physics2D::Reset() {
    PhysicsWorld::Reset();
}
void Physics2D::Restart() {
    PhysicsWorld::Restart();
}
