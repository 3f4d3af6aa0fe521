#include "platform/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/log.h"
#include "platform/time.h"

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

namespace {
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
constexpr int kMaxStepsPerFrame = 8;  // beyond that the backlog is dropped (no spiral of death)
constexpr float kRad2Deg = 180.0f / 3.14159265358979323846f;
constexpr float kMinExtent = 0.001f;  // Box2D asserts on shapes of no area
constexpr float kMinMass = 1e-4f;
const b2Vec2 kGravity(0.0f, -9.81f);

b2Vec2 ToB2(Vector2 v) {
    return {v.x, v.y};
}
Vector2 FromB2(b2Vec2 v) {
    return {v.x, v.y};
}
bool Finite(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

b2BodyType ToB2(RigidbodyType2D t) {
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
uint64_t PoseStamp(const Transform& t) {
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

BodyLink* LinkOf(b2Body* b) {
    return reinterpret_cast<BodyLink*>(b->GetUserData().pointer);
}
Collider2D* ColliderOf(b2Fixture* f) {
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

    void BeginContact(b2Contact* contact) override {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        b2Body* ba = fa->GetBody();
        b2Body* bb = fb->GetBody();
        BodyPair key = ba < bb ? BodyPair{ba, bb} : BodyPair{bb, ba};
        if (!seen.insert(key).second) return;
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        Vector2 point = contact->GetManifold()->pointCount > 0
                            ? FromB2(wm.points[0])
                            : FromB2(0.5f * (ba->GetPosition() + bb->GetPosition()));
        begins.push_back({LinkOf(ba)->owner->GetInstanceId(), LinkOf(bb)->owner->GetInstanceId(),
                          ColliderOf(fa)->GetInstanceId(), ColliderOf(fb)->GetInstanceId(), point});
    }

    void Clear() {
        begins.clear();
        seen.clear();
    }
};

template <class T>
T* Resolve(ObjectId id) {
    return static_cast<T*>(Object::Find(id));
}
}  // namespace

// ---------------------------------------------------------------- PhysicsWorld

class PhysicsWorld {
public:
    static PhysicsWorld& Get() {
        if (!_instance) _instance = new PhysicsWorld();
        return *_instance;
    }
    static PhysicsWorld* IfExists() { return _instance; }
    static void Reset();

    b2Body* EnsureBody(Rigidbody2D& rb);
    void DestroyBody(Rigidbody2D& rb, bool rehomeColliders);
    void AttachCollider(Collider2D& c);
    void DetachCollider(Collider2D& c);
    void CreateFixture(Collider2D& c, b2Body* body);
    void RebuildFixtures(b2Body* b, Vector3 scale, bool scaleKnown);
    void UpdateMass(b2Body* body);
    void ApplyConstraints(Rigidbody2D& rb);

    void Step();
    void StepWorldOnly();
    void Simulate(float dt);

    b2World world{kGravity};
    int steps = 0;

private:
    PhysicsWorld() { world.SetContactListener(&_contacts); }
    b2Body* StaticHost(GameObject& o);
    void RebuildColliders(GameObject& o);
    void DestroyB2Body(b2Body* b);

    void PrepareBody(b2Body* b, BodyLink& link);
    void FinishBody(b2Body* b, BodyLink& link);
    void DeliverContacts();
    void Deliver(const ContactBegin& c, bool aSide);
    void DisablePendingDestroy();

    static inline PhysicsWorld* _instance = nullptr;
    ContactCollector _contacts;
    std::vector<ContactBegin> _delivering;
    std::vector<Ref<Component>> _receivers;
    double _accumulator = 0;
    bool _inStep = false;
};

namespace {
// Shape parameters in world units for the collider's current scale; a change
// means the fixture must be rebuilt.
std::array<float, 6> DesiredShape(const Collider2D& c, Vector3 scale, float radiusOrW, float h) {
    return {c.offset.x * scale.x, c.offset.y * scale.y, radiusOrW, h, c.friction, c.bounciness};
}

std::array<float, 6> DesiredShape(const Collider2D& c, Vector3 scale) {
    if (auto* circle = dynamic_cast<const CircleCollider2D*>(&c)) {
        float r = circle->radius * std::max(std::abs(scale.x), std::abs(scale.y));
        return DesiredShape(c, scale, std::max(r, kMinExtent), 0);
    }
    auto* box = static_cast<const BoxCollider2D*>(&c);
    return DesiredShape(c, scale, std::max(std::abs(box->size.x * scale.x), 2 * kMinExtent),
                        std::max(std::abs(box->size.y * scale.y), 2 * kMinExtent));
}
}  // namespace

void PhysicsWorld::Reset() {
    PhysicsWorld* w = _instance;
    if (!w) return;
    if (int n = w->world.GetBodyCount())
        Debug::LogWarning("Physics2D::Reset with " + std::to_string(n) +
                          " live bodies; they leave the world");
    for (b2Body* b = w->world.GetBodyList(); b; b = b->GetNext()) {
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) ColliderOf(f)->_fixture = nullptr;
        BodyLink* link = LinkOf(b);
        if (link->rigidbody) link->rigidbody->_body = nullptr;
        delete link;
    }
    delete w;
    _instance = nullptr;
}

b2Body* PhysicsWorld::EnsureBody(Rigidbody2D& rb) {
    if (rb._body) return rb._body;
    GameObject& o = rb.gameObject();
    Transform& t = o.transform;
    Vector2 pos = t.position().xy();
    float angle = t.rotation() * kDeg2Rad;
    if (!Finite(pos) || !std::isfinite(angle)) {
        Debug::LogError("Rigidbody2D on " + o.name + ": transform is not finite, body placed at the origin");
        pos = {};
        angle = 0;
    }
    b2BodyDef def;
    def.type = ToB2(rb._type);
    def.position = ToB2(pos);
    def.angle = angle;
    def.linearVelocity = ToB2(rb._velocity);
    def.angularVelocity = rb._angularVelocity * kDeg2Rad;
    def.linearDamping = rb._drag;
    def.angularDamping = rb._angularDrag;
    def.gravityScale = rb._gravityScale;
    def.fixedRotation = (rb._constraints & FreezeRotation) != 0;
    def.enabled = rb.isActiveAndEnabled() && !o.isPendingDestroy();
    auto* link = new BodyLink{&o, &rb};
    link->poseStamp = PoseStamp(t);
    link->writtenPos = def.position;
    link->writtenAngle = angle;
    def.userData.pointer = reinterpret_cast<uintptr_t>(link);
    rb._body = world.CreateBody(&def);
    rb._frozenPos = pos;
    rb._frozenAngle = angle;
    // Colliders that came alive first sit on a static host; move them here.
    RebuildColliders(o);
    UpdateMass(rb._body);
    return rb._body;
}

void PhysicsWorld::DestroyB2Body(b2Body* b) {
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) ColliderOf(f)->_fixture = nullptr;
    delete LinkOf(b);
    world.DestroyBody(b);
}

void PhysicsWorld::DestroyBody(Rigidbody2D& rb, bool rehomeColliders) {
    if (!rb._body) return;
    DestroyB2Body(rb._body);
    rb._body = nullptr;
    // Colliders of a surviving object fall back to a static host.
    if (rehomeColliders && !rb.gameObject().isPendingDestroy()) RebuildColliders(rb.gameObject());
}

b2Body* PhysicsWorld::StaticHost(GameObject& o) {
    for (const auto& c : o.components())
        if (auto* col = dynamic_cast<Collider2D*>(c.get()); col && col->_fixture) {
            b2Body* b = col->_fixture->GetBody();
            if (!LinkOf(b)->rigidbody) return b;
        }
    Transform& t = o.transform;
    Vector2 pos = t.position().xy();
    float angle = t.rotation() * kDeg2Rad;
    if (!Finite(pos) || !std::isfinite(angle)) {
        Debug::LogError("Collider2D on " + o.name +
                        ": transform is not finite, collider placed at the origin");
        pos = {};
        angle = 0;
    }
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = ToB2(pos);
    def.angle = angle;
    def.enabled = !o.isPendingDestroy();
    auto* link = new BodyLink{&o, nullptr};
    link->poseStamp = PoseStamp(t);
    link->writtenPos = def.position;
    link->writtenAngle = angle;
    def.userData.pointer = reinterpret_cast<uintptr_t>(link);
    return world.CreateBody(&def);
}

void PhysicsWorld::RebuildColliders(GameObject& o) {
    for (const auto& c : o.components())
        if (auto* col = dynamic_cast<Collider2D*>(c.get())) {
            DetachCollider(*col);
            if (col->isActiveAndEnabled()) AttachCollider(*col);
        }
}

void PhysicsWorld::AttachCollider(Collider2D& c) {
    if (c._fixture) return;
    GameObject& o = c.gameObject();
    b2Body* body = nullptr;
    if (Rigidbody2D* rb = o.GetComponent<Rigidbody2D>()) {
        body = EnsureBody(*rb);  // may attach this collider on the way
        if (c._fixture) return;
    } else {
        body = StaticHost(o);
    }
    CreateFixture(c, body);
    UpdateMass(body);
}

void PhysicsWorld::CreateFixture(Collider2D& c, b2Body* body) {
    Vector3 scale = c.transform().lossyScale();
    std::array<float, 6> shape = DesiredShape(c, scale);
    b2CircleShape circle;
    b2PolygonShape box;
    b2FixtureDef def;
    b2Vec2 offset(shape[0], shape[1]);
    if (dynamic_cast<CircleCollider2D*>(&c)) {
        circle.m_p = offset;
        circle.m_radius = shape[2];
        def.shape = &circle;
    } else {
        box.SetAsBox(shape[2] / 2, shape[3] / 2, offset, 0);
        def.shape = &box;
    }
    def.friction = std::max(0.0f, c.friction);
    def.restitution = std::max(0.0f, c.bounciness);
    def.density = 1;  // UpdateMass sets the real one
    def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    c._fixture = body->CreateFixture(&def);
    c._builtScale = scale;
    c._builtShape = shape;
    c._builtArea = c.WorldArea();
}

// Rescaled or edited: a new shape on the same body (the body list stays as it is).
void PhysicsWorld::RebuildFixtures(b2Body* b, Vector3 scale, bool scaleKnown) {
    bool rebuilt = false;
    for (b2Fixture* f = b->GetFixtureList(); f;) {
        b2Fixture* next = f->GetNext();
        Collider2D* c = ColliderOf(f);
        if (DesiredShape(*c, scaleKnown ? scale : c->_builtScale) != c->_builtShape) {
            b->DestroyFixture(f);
            c->_fixture = nullptr;
            CreateFixture(*c, b);
            rebuilt = true;
        }
        f = next;
    }
    if (!rebuilt) return;
    UpdateMass(b);
    b->SetAwake(true);  // a sleeping body would not notice its new size
}

void PhysicsWorld::DetachCollider(Collider2D& c) {
    if (!c._fixture) return;
    b2Body* body = c._fixture->GetBody();
    body->DestroyFixture(c._fixture);
    c._fixture = nullptr;
    if (!LinkOf(body)->rigidbody && !body->GetFixtureList())
        DestroyB2Body(body);
    else
        UpdateMass(body);
}

// Density follows from the wanted mass and the colliders' area, so rescaling
// keeps the mass.
void PhysicsWorld::UpdateMass(b2Body* body) {
    Rigidbody2D* rb = LinkOf(body)->rigidbody;
    if (!rb || body->GetType() != b2_dynamicBody) return;
    float area = 0;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) area += ColliderOf(f)->_builtArea;
    if (area <= 0) {
        b2MassData md;
        md.mass = rb->_mass;
        md.center.SetZero();
        md.I = 0;
        body->SetMassData(&md);
        return;
    }
    float density = rb->_mass / area;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) f->SetDensity(density);
    body->ResetMassData();
}

void PhysicsWorld::ApplyConstraints(Rigidbody2D& rb) {
    b2Body* b = rb._body;
    if (!b) return;
    uint8_t c = rb._constraints;
    b->SetFixedRotation((c & FreezeRotation) != 0);  // keeps the mass: density is unchanged
    b2Vec2 v = b->GetLinearVelocity();
    if (c & FreezePositionX) v.x = 0;
    if (c & FreezePositionY) v.y = 0;
    b->SetLinearVelocity(v);
    if (c & FreezeRotation) b->SetAngularVelocity(0);
}

// Before the step: game code's moves, rescales, move targets, frozen axes.
void PhysicsWorld::PrepareBody(b2Body* b, BodyLink& link) {
    GameObject& o = *link.owner;
    if (o.isPendingDestroy()) {
        if (b->IsEnabled()) b->SetEnabled(false);
        return;
    }
    if (!b->IsEnabled()) return;
    Transform& t = o.transform;
    uint64_t stamp = PoseStamp(t);
    Rigidbody2D* rb = link.rigidbody;
    if (stamp != link.poseStamp) {
        link.poseStamp = stamp;
        Vector2 pos = t.position().xy();
        float angle = t.rotation() * kDeg2Rad;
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
        float weight = b->GetMass() * b->GetGravityScale();
        if (frozen & FreezePositionX) {
            v.x = 0;
            cancel.x = -weight * kGravity.x;
        }
        if (frozen & FreezePositionY) {
            v.y = 0;
            cancel.y = -weight * kGravity.y;
        }
        b->SetLinearVelocity(v);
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
    if (p == link.writtenPos && a == link.writtenAngle) return;
    Transform& t = link.owner->transform;
    t.SetPosition(Vector3(FromB2(p), t.position().z));
    t.SetRotation(a * kRad2Deg);
    link.writtenPos = p;
    link.writtenAngle = a;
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
    _delivering.swap(_contacts.begins);
    _contacts.Clear();
    for (const ContactBegin& c : _delivering) {
        Deliver(c, true);
        Deliver(c, false);
    }
    _delivering.clear();
    _receivers.clear();
}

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
    world.Step(Time::fixedDeltaTime, kVelocityIterations, kPositionIterations);
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) FinishBody(b, *LinkOf(b));
    ++steps;
    DeliverContacts();
    DisablePendingDestroy();
    _inStep = false;
}

void PhysicsWorld::StepWorldOnly() {
    world.Step(Time::fixedDeltaTime, kVelocityIterations, kPositionIterations);
    _contacts.Clear();
}

void PhysicsWorld::Simulate(float dt) {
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
    while (_accumulator + slack >= step) {
        if (n == kMaxStepsPerFrame) {
            _accumulator = std::fmod(_accumulator, step);
            break;
        }
        Step();
        _accumulator -= step;
        ++n;
    }
    if (_accumulator < 0) _accumulator = 0;
}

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
    b2Body* b = World().EnsureBody(*this);
    if (!gameObject().isPendingDestroy() && !b->IsEnabled()) b->SetEnabled(true);
    b->SetAwake(true);
}

void Rigidbody2D::OnDisable() {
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
    World().UpdateMass(_body);
    World().ApplyConstraints(*this);
    _body->SetAwake(true);
}

void Rigidbody2D::SetGravityScale(float g) {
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
                          " is not a mass; using " + std::to_string(kMinMass));
        kg = kMinMass;
    }
    _mass = std::max(kg, kMinMass);
    if (!_body) return;
    World().UpdateMass(_body);
    _body->SetAwake(true);
}

void Rigidbody2D::SetAngularDrag(float d) {
    _angularDrag = std::isfinite(d) ? std::max(0.0f, d) : 0.0f;  // Box2D asserts on negative damping
    if (_body) _body->SetAngularDamping(_angularDrag);
}

void Rigidbody2D::SetDrag(float d) {
    _drag = std::isfinite(d) ? std::max(0.0f, d) : 0.0f;
    if (_body) _body->SetLinearDamping(_drag);
}

Vector2 Rigidbody2D::velocity() const {
    return _body ? FromB2(_body->GetLinearVelocity()) : _velocity;
}

void Rigidbody2D::SetVelocity(Vector2 v) {
    if (!Finite(v)) {
        Debug::LogWarning("Rigidbody2D::SetVelocity: not finite, ignored on " + gameObject().name);
        return;
    }
    if (_constraints & FreezePositionX) v.x = 0;
    if (_constraints & FreezePositionY) v.y = 0;
    _velocity = v;
    if (!_body) return;
    _body->SetLinearVelocity(ToB2(v));
    _body->SetAwake(true);
}

float Rigidbody2D::angularVelocity() const {
    return _body ? _body->GetAngularVelocity() * kRad2Deg : _angularVelocity;
}

void Rigidbody2D::SetAngularVelocity(float degPerSec) {
    if (!std::isfinite(degPerSec)) {
        Debug::LogWarning("Rigidbody2D::SetAngularVelocity: not finite, ignored on " + gameObject().name);
        return;
    }
    if (_constraints & FreezeRotation) degPerSec = 0;
    _angularVelocity = degPerSec;
    if (!_body) return;
    _body->SetAngularVelocity(degPerSec * kDeg2Rad);
    _body->SetAwake(true);
}

void Rigidbody2D::SetConstraints(uint8_t c) {
    _constraints = c & FreezeAll;
    // Frozen axes hold where the body is now.
    if (_body) {
        _frozenPos = FromB2(_body->GetPosition());
        _frozenAngle = _body->GetAngle();
    } else {
        _frozenPos = transform().position().xy();
        _frozenAngle = transform().rotation() * kDeg2Rad;
    }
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
    _moveTarget = worldTarget;
    _hasMoveTarget = true;
}

Vector2 Rigidbody2D::position() const {
    return _body ? FromB2(_body->GetPosition()) : transform().position().xy();
}

bool Rigidbody2D::IsAwake() const {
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

Bounds Collider2D::bounds() const {
    const Transform& t = transform();
    Vector3 s = t.lossyScale();
    float r = t.rotation() * kDeg2Rad, cs = std::cos(r), sn = std::sin(r);
    Vector2 off{offset.x * s.x, offset.y * s.y};
    Vector3 p = t.position();
    Vector3 center{p.x + cs * off.x - sn * off.y, p.y + sn * off.x + cs * off.y, p.z};
    Vector3 extents;
    if (auto* circle = dynamic_cast<const CircleCollider2D*>(this)) {
        float wr = circle->WorldRadius();
        extents = {wr, wr, 0};
    } else {
        Vector2 half = static_cast<const BoxCollider2D*>(this)->WorldSize() / 2;
        extents = {std::abs(cs) * half.x + std::abs(sn) * half.y,
                   std::abs(sn) * half.x + std::abs(cs) * half.y, 0};
    }
    return {center, extents};
}

float CircleCollider2D::WorldRadius() const {
    Vector3 s = transform().lossyScale();
    return radius * std::max(std::abs(s.x), std::abs(s.y));
}
float CircleCollider2D::WorldArea() const {
    float r = std::max(WorldRadius(), kMinExtent);
    return b2_pi * r * r;
}

Vector2 BoxCollider2D::WorldSize() const {
    Vector3 s = transform().lossyScale();
    return {std::abs(size.x * s.x), std::abs(size.y * s.y)};
}
float BoxCollider2D::WorldArea() const {
    Vector2 w = WorldSize();
    return std::max(w.x, 2 * kMinExtent) * std::max(w.y, 2 * kMinExtent);
}

// ---------------------------------------------------------------- Physics2D

Vector2 Physics2D::gravity() {
    return FromB2(kGravity);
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
int Physics2D::bodyCount() {
    return PhysicsWorld::IfExists() ? World().world.GetBodyCount() : 0;
}
void Physics2D::SetSleepingAllowed(bool allowed) {
    World().world.SetAllowSleeping(allowed);
}
void Physics2D::Reset() {
    PhysicsWorld::Reset();
}
