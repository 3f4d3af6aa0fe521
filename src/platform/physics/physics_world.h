#pragma once
// Inside the physics layer only (it includes Box2D): the world, the link
// between bodies and scene objects, and the contact collector.
//
// How the scene and the world meet:
// - One b2Body per object: its Rigidbody2D's, or a static host made for an
//   object that has colliders only. Colliders become fixtures of it.
// - Before each step, transforms moved by game code (Transform::version up
//   the parent chain) are pushed to bodies, rescaled colliders are rebuilt,
//   and move targets and frozen axes are applied. After it, frozen axes are
//   put back, bodies are written to transforms, and the contact begins that
//   Box2D reported during the step are delivered.
// - Frozen position axes are held by hand (velocity zeroed and gravity
//   cancelled before the step, the position put back after it) rather than by
//   joints: the held value stays bit-exact, it survives teleports by game code
//   without re-anchoring, and it costs nothing when unused. Frozen rotation
//   also uses Box2D's fixed rotation, so contacts see infinite inertia.

#include <box2d/box2d.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "platform/physics/physics.h"

namespace physics_internal {
inline constexpr int VELOCITY_ITERATIONS = 8;
inline constexpr int POSITION_ITERATIONS = 3;
inline constexpr int MAX_STEPS_PER_FRAME = 8;  // beyond that the backlog is dropped (no spiral of death)
inline constexpr float RAD2DEG = 180.0f / 3.14159265358979323846f;
inline constexpr float MIN_EXTENT = 0.001f;  // Box2D asserts on shapes of no area
inline constexpr float MIN_MASS = 1e-4f;
inline const b2Vec2 GRAVITY(0.0f, -9.81f);

inline b2Vec2 ToB2(Vector2 v) {
    return {v.x, v.y};
}
inline Vector2 FromB2(b2Vec2 v) {
    return {v.x, v.y};
}
inline bool Finite(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

inline b2BodyType ToB2(RigidbodyType2D t) {
    switch (t) {
        case RigidbodyType2D::Dynamic:
            return b2_dynamicBody;
        case RigidbodyType2D::Kinematic:
            return b2_kinematicBody;
        case RigidbodyType2D::Static:
            return b2_staticBody;
    }
    return b2_dynamicBody;
}

// Changes whenever the transform or one of its ancestors is written or the
// chain is reparented; versions only grow, so equal stamps mean no write.
inline uint64_t PoseStamp(const Transform& t) {
    uint64_t h = 1469598103934665603ull;
    for (const Transform* p = &t; p; p = p->parent()) {
        h = (h ^ p->gameObject().GetInstanceId()) * 1099511628211ull;
        h = (h ^ p->version()) * 1099511628211ull;
    }
    return h;
}

// What a b2Body stands for; owned through the body's user data.
struct BodyLink {
    GameObject* owner = nullptr;       // bodies are destroyed before their object
    Rigidbody2D* rigidbody = nullptr;  // null: static host of a collider-only object
    uint64_t poseStamp = 0;            // transform stamp when transform and body last agreed
    b2Vec2 writtenPos{0, 0};           // body pose last written to the transform
    float writtenAngle = 0;
    // A MovePosition in flight during this step: what to put back after it.
    bool moving = false;
    b2Vec2 velocityBeforeMove{0, 0};
    float gravityBeforeMove = 0;
    float dampingBeforeMove = 0;
};

inline BodyLink* LinkOf(b2Body* b) {
    return reinterpret_cast<BodyLink*>(b->GetUserData().pointer);
}
inline Collider2D* ColliderOf(b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}

struct ContactBegin {
    ObjectId objectA, objectB;
    ObjectId colliderA, colliderB;
    Vector2 point;
};

struct BodyPair {
    const b2Body* lo;
    const b2Body* hi;
    bool operator==(const BodyPair&) const = default;
};
struct BodyPairHash {
    size_t operator()(const BodyPair& p) const {
        return std::hash<const void*>()(p.lo) * 31 + std::hash<const void*>()(p.hi);
    }
};

// Runs inside b2World::Step, where the world is locked: only records.
class ContactCollector : public b2ContactListener {
public:
    std::vector<ContactBegin> begins;  // in the order Box2D reported them
    std::unordered_set<BodyPair, BodyPairHash> seen;

    void BeginContact(b2Contact* contact) override;

    void Clear() {
        begins.clear();
        seen.clear();
    }
};

template <class T>
T* Resolve(ObjectId id) {
    return static_cast<T*>(Object::Find(id));
}
}  // namespace physics_internal

// The one Box2D world and what keeps it in step with the scene. Made on
// first use, dropped by Physics2D::Reset; the components call in from their
// lifecycle hooks and setters.
class PhysicsWorld {
public:
    static PhysicsWorld& Get() {
        if (!_instance) _instance = new PhysicsWorld();
        return *_instance;
    }
    static PhysicsWorld* IfExists() { return _instance; }
    static void Reset();
    static void Restart();

    // Bodies and fixtures (physics_bodies.cpp).
    b2Body* EnsureBody(Rigidbody2D& rb);
    void DestroyBody(Rigidbody2D& rb, bool rehomeColliders);
    void AttachCollider(Collider2D& c);
    void DetachCollider(Collider2D& c);
    void CreateFixture(Collider2D& c, b2Body* body);
    void RebuildFixtures(b2Body* b, Vector3 scale, bool scaleKnown);
    void UpdateMass(b2Body* body);
    void ApplyConstraints(Rigidbody2D& rb);

    // Stepping and contact delivery (physics_step.cpp).
    void Step();
    void StepWorldOnly();
    void Simulate(float dt);

    b2World world{physics_internal::GRAVITY};
    int steps = 0;

private:
    PhysicsWorld() { world.SetContactListener(&_contacts); }
    static void Discard();  // the world and every link go; components forget their bodies
    b2Body* StaticHost(GameObject& o);
    void RebuildColliders(GameObject& o);
    void DestroyB2Body(b2Body* b);

    void PrepareBody(b2Body* b, physics_internal::BodyLink& link);
    void FinishBody(b2Body* b, physics_internal::BodyLink& link);
    void DeliverContacts();
    void Deliver(const physics_internal::ContactBegin& c, bool aSide);
    void DisablePendingDestroy();

    static inline PhysicsWorld* _instance = nullptr;
    physics_internal::ContactCollector _contacts;
    std::vector<physics_internal::ContactBegin> _delivering;
    std::vector<Ref<Component>> _receivers;
    double _accumulator = 0;
    bool _inStep = false;
};
