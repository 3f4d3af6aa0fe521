#pragma once
// 2D physics over Box2D. World units, gravity (0, -9.81). The world steps at a
// fixed 0.02 s of game time (0..n steps per frame, none at time scale 0).
// Contact-begin events are collected during a step and delivered after it,
// once per pair of bodies and step: to every component of the first object
// (the other as the other side), then to every component of the second, pairs
// in the order Box2D found them. Handlers may create and destroy objects;
// a pair whose side was removed at once (DestroyImmediate) is dropped from
// there on, and an object deactivated by a handler gets no more. Objects
// pending destruction stop colliding after the step's deliveries. Solid
// contacts only: there are no sensors.

#include <array>
#include <cstdint>

#include "platform/scene/math.h"
#include "platform/scene/scene.h"

class b2Body;
class b2Fixture;
class Rigidbody2D;
class Collider2D;
class PhysicsWorld;

enum class RigidbodyType2D : uint8_t { Dynamic, Kinematic, Static };

enum RigidbodyConstraints2D : uint8_t {
    None = 0,
    FreezePositionX = 1,
    FreezePositionY = 2,
    FreezeRotation = 4,
    FreezePosition = FreezePositionX | FreezePositionY,
    FreezeAll = FreezePosition | FreezeRotation,
};

// What the other side of a contact is. The pointers hold for the call only.
struct Collision2D {
    GameObject* gameObject = nullptr;     // the other object
    Rigidbody2D* rigidbody = nullptr;     // its body, if it has one
    Collider2D* collider = nullptr;       // its collider
    Collider2D* otherCollider = nullptr;  // our collider
    Vector2 point;                        // a contact point, world
};

// A body. Objects with a collider and no Rigidbody2D on themselves get a
// static body; colliders never attach to an ancestor's Rigidbody2D.
// Setters store the value and apply it to the body when there is one.
class Rigidbody2D : public Component {
public:
    ~Rigidbody2D() override;

    RigidbodyType2D bodyType() const { return _type; }
    void SetBodyType(RigidbodyType2D t);
    float gravityScale() const { return _gravityScale; }
    void SetGravityScale(float g);
    float mass() const { return _mass; }
    void SetMass(float kg);  // density follows from the collider area
    float angularDrag() const { return _angularDrag; }
    void SetAngularDrag(float d);
    float drag() const { return _drag; }
    void SetDrag(float d);
    Vector2 velocity() const;
    void SetVelocity(Vector2 v);
    float angularVelocity() const;  // degrees per second
    void SetAngularVelocity(float degPerSec);
    uint8_t constraints() const { return _constraints; }
    void SetConstraints(uint8_t c);
    // Reached in the next physics step; frozen axes keep their value. The
    // velocity from before the move is restored after that step. The last
    // call before a step wins.
    void MovePosition(Vector2 worldTarget);
    // Drops a MovePosition that no step has reached yet.
    void CancelMovePosition() { _hasMoveTarget = false; }
    Vector2 position() const;
    bool IsAwake() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Internal.
    b2Body* body() const { return _body; }

private:
    friend class Physics2D;
    friend class PhysicsWorld;
    RigidbodyType2D _type = RigidbodyType2D::Dynamic;
    float _gravityScale = 1;
    float _mass = 1;
    float _angularDrag = 0.05f;
    float _drag = 0;
    uint8_t _constraints = None;
    bool _hasMoveTarget = false;
    Vector2 _moveTarget;
    Vector2 _velocity;           // used while there is no body yet
    float _angularVelocity = 0;  // degrees per second, likewise
    Vector2 _frozenPos;          // where frozen axes are held, world
    float _frozenAngle = 0;      // radians
    b2Body* _body = nullptr;
};

// Switching a collider off (SetEnabled, or deactivating its object) removes
// its shape from the world; back on, it is rebuilt.
class Collider2D : public Component {
public:
    ~Collider2D() override;

    Vector2 offset;  // local units
    float friction = 0.4f;
    float bounciness = 0.0f;

    Bounds bounds() const;  // world box
    Rigidbody2D* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Internal: rebuilt when the transform's scale changes.
    b2Fixture* fixture() const { return _fixture; }

protected:
    friend class Physics2D;
    friend class PhysicsWorld;
    virtual float WorldArea() const = 0;
    b2Fixture* _fixture = nullptr;
    Vector3 _builtScale;                 // lossy scale the fixture was built for
    std::array<float, 6> _builtShape{};  // offset, size/radius, friction, bounciness it was built with
    float _builtArea = 0;
};

class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;  // local units; scaled by the larger of |x|, |y| scale
    float WorldRadius() const;

protected:
    float WorldArea() const override;
};

class BoxCollider2D : public Collider2D {
public:
    Vector2 size{1, 1};  // local units
    Vector2 WorldSize() const;

protected:
    float WorldArea() const override;
};

class Physics2D {
public:
    static Vector2 gravity();  // (0, -9.81)
    // Steps the world for this frame's game time (accumulated; at most 8
    // steps, a longer backlog is dropped); delivers contacts after each step.
    static void Simulate(float scaledDeltaTime);
    // One step of exactly fixedDeltaTime (benchmarks and tests).
    static void Step();
    // Bare Box2D step without our sync and dispatch (overhead benchmark).
    static void StepWorldOnly();
    static int stepCount();  // steps since Reset
    // The physics engine's version as one number (2.4.1 -> 20401).
    static uint32_t engineVersion();
    static int bodyCount();  // bodies in the world, enabled or not
    static int awakeCount();  // moving bodies not yet asleep
    // On by default; off keeps resting bodies awake (worst-case benchmarks).
    static void SetSleepingAllowed(bool allowed);
    // Drops every body and restarts the step accumulator. Meant for an empty
    // scene: components still alive lose their bodies (a warning is logged).
    static void Reset();
    // A fresh world with the live bodies made again in scene order (motion
    // kept, objects pending destruction left out) and an empty accumulator:
    // what follows no longer depends on the bodies that came and went before,
    // so a round plays the same in a long session and in a replay's new scene.
    static void Restart();
    // The frame whose Simulate call came last: equal to Time::frameCount()
    // once this frame's physics has run (even when it had no time to step).
    static int64_t simulatedFrame() { return _simulatedFrame; }

private:
    friend class PhysicsWorld;
    static inline int64_t _simulatedFrame = -1;
};
