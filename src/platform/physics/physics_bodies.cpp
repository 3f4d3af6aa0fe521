// Bodies and fixtures: made, moved between hosts, rebuilt and weighed.

#include <algorithm>
#include <string>

#include "platform/physics/physics_world.h"
#include "platform/scene/log.h"

using namespace physics_internal;

namespace {
// Shape parameters in world units for the collider's current scale; a change
// means the fixture must be rebuilt.
std::array<float, 6> DesiredShape(const Collider2D& c, Vector3 scale, float radiusOrW, float h) {
    return {c.offset.x * scale.x, c.offset.y * scale.y, radiusOrW, h, c.friction, c.bounciness};
}

// Slots are offset x, offset y, radius or full width, full height (0 for a circle), friction and
// bounciness. A circle stays round under uneven scale by taking the larger axis: radius 0.5 at
// scale (2, -3) gives 1.5. Whatever is not a circle is taken for a box, so a third collider type
// needs its own branch here and in CreateFixture.
std::array<float, 6> DesiredShape(const Collider2D& c, Vector3 scale) {
    if (auto* circle = dynamic_cast<const CircleCollider2D*>(&c)) {
        float r = circle->radius * std::max(std::abs(scale.x), std::abs(scale.y));
        return DesiredShape(c, scale, std::max(r, MIN_EXTENT), 0);
    }
    auto* box = static_cast<const BoxCollider2D*>(&c);
    // Full sizes, hence twice MIN_EXTENT: a box of size 0 becomes 0.002 wide, which CreateFixture
    // halves to 0.001.
    return DesiredShape(c, scale, std::max(std::abs(box->size.x * scale.x), 2 * MIN_EXTENT),
                        std::max(std::abs(box->size.y * scale.y), 2 * MIN_EXTENT));
}
}  // namespace

// Scene components outlive the world, so colliders and rigidbodies must drop their pointers before
// the bodies are freed with it. The links are deleted by hand because Box2D knows them only as an
// integer in the user data.
void PhysicsWorld::Discard() {
    PhysicsWorld* w = _instance;
    if (!w) return;
    for (b2Body* b = w->world.GetBodyList(); b; b = b->GetNext()) {
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) ColliderOf(f)->_fixture = nullptr;
        BodyLink* link = LinkOf(b);
        if (link->rigidbody) link->rigidbody->_body = nullptr;
        delete link;
    }
    delete w;
    _instance = nullptr;
}

void PhysicsWorld::Reset() {
    if (!_instance) return;
    if (int n = _instance->world.GetBodyCount())
        Debug::LogWarning("Physics2D::Reset with " + std::to_string(n) +
                          " live bodies; they leave the world");
    Discard();
}

namespace {
template <class Visit>
void WalkLive(GameObject* o, const Visit& visit) {
    // Stopping here skips the whole subtree, so a child is reached only through live ancestors and
    // activeSelf is enough to test.
    if (!o->activeSelf() || o->isPendingDestroy()) return;
    visit(*o);
    for (GameObject* child : o->children()) WalkLive(child, visit);
}
}  // namespace

void PhysicsWorld::Restart() {
    PhysicsWorld* old = _instance;
    // Contact handlers run inside Step, which goes on using this world when they return; deleting
    // it here would pull it from under that call.
    if (old && old->_inStep) {
        Debug::LogError("Physics2D: Restart inside a step; ignored");
        return;
    }
    int steps = old ? old->steps : 0;
    bool sleeping = old ? old->world.GetAllowSleeping() : true;
    if (old) {
        // The components keep the motion while they have no body.
        for (b2Body* b = old->world.GetBodyList(); b; b = b->GetNext())
            if (Rigidbody2D* rb = LinkOf(b)->rigidbody) {
                rb->_velocity = FromB2(b->GetLinearVelocity());
                rb->_angularVelocity = b->GetAngularVelocity() * RAD2DEG;
            }
        Discard();  // no warning: the live bodies are made again below
    }
    PhysicsWorld& w = Get();
    w.steps = steps;
    w.world.SetAllowSleeping(sleeping);
    std::vector<GameObject*> roots = Scene::Get().roots();
    for (GameObject* root : roots)
        WalkLive(root, [&w](GameObject& o) {
            // EnsureBody already attaches the object's active colliders, so the loop below finds
            // their fixtures set and does nothing for them; it matters for objects without an
            // active rigidbody.
            if (auto* rb = o.GetComponent<Rigidbody2D>(); rb && rb->isActiveAndEnabled()) w.EnsureBody(*rb);
            for (const auto& c : o.components())
                if (auto* col = dynamic_cast<Collider2D*>(c.get()); col && col->isActiveAndEnabled())
                    w.AttachCollider(*col);
        });
}

b2Body* PhysicsWorld::EnsureBody(Rigidbody2D& rb) {
    if (rb._body) return rb._body;
    GameObject& o = rb.gameObject();
    Transform& t = o.transform;
    Vector2 pos = t.position().xy();
    float angle = t.rotation() * DEG2RAD;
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
    def.angularVelocity = rb._angularVelocity * DEG2RAD;
    def.linearDamping = rb._drag;
    def.angularDamping = rb._angularDrag;
    def.gravityScale = rb._gravityScale;
    def.fixedRotation = (rb._constraints & FreezeRotation) != 0;
    // AttachCollider asks for a body even when the rigidbody is inactive; such a body exists but
    // takes no part in the simulation.
    def.enabled = rb.isActiveAndEnabled() && !o.isPendingDestroy();
    auto* link = new BodyLink{&o, &rb};
    // Recording the pose the body is made with keeps the next PrepareBody from taking it for a
    // move by game code.
    link->poseStamp = PoseStamp(t);
    link->writtenPos = def.position;
    link->writtenAngle = angle;
    def.userData.pointer = reinterpret_cast<uintptr_t>(link);
    // Must be set before RebuildColliders: AttachCollider calls EnsureBody again, and only the
    // early return on _body ends that recursion.
    rb._body = world.CreateBody(&def);
    rb._frozenPos = pos;
    rb._frozenAngle = angle;
    // Colliders that came alive first sit on a static host; move them here.
    RebuildColliders(o);
    // Needed for a body without colliders, since then nothing above has set its mass.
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
    // Cleared before the rebuild, which can reach EnsureBody; a stale pointer there would be
    // returned as a live body.
    rb._body = nullptr;
    // Colliders of a surviving object fall back to a static host.
    if (rehomeColliders && !rb.gameObject().isPendingDestroy()) RebuildColliders(rb.gameObject());
}

// Nothing on the object points to its host; it is found through the fixture of a sibling collider,
// so a second collider reuses the body made for the first. The caller must add a fixture, because
// a host is freed when its last fixture is detached.
b2Body* PhysicsWorld::StaticHost(GameObject& o) {
    for (const auto& c : o.components())
        if (auto* col = dynamic_cast<Collider2D*>(c.get()); col && col->_fixture) {
            b2Body* b = col->_fixture->GetBody();
            if (!LinkOf(b)->rigidbody) return b;
        }
    Transform& t = o.transform;
    Vector2 pos = t.position().xy();
    float angle = t.rotation() * DEG2RAD;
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
            // Colliders move over one at a time: detaching the last one on a static host destroys
            // that host, and attaching picks the body that fits the object now. Inactive colliders
            // end up without a fixture.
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
    // Only the fixture gets clamped values; _builtShape keeps the raw ones, or a negative friction
    // would look like a change at every step.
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
        // Taken first because DestroyFixture frees f. CreateFixture puts the new fixture at the
        // head of the list, so this loop does not meet it.
        b2Fixture* next = f->GetNext();
        Collider2D* c = ColliderOf(f);
        // Exact comparison works because unchanged inputs give the same floats. When the scale is
        // not known, the one from the last build is used.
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
    // A static host lives only as long as it has a fixture; a rigidbody's body stays without one
    // and has its mass set directly.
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
    // There is no area to spread the mass over. Zero inertia means torques do not turn the body.
    if (area <= 0) {
        b2MassData md;
        md.mass = rb->_mass;
        md.center.SetZero();
        md.I = 0;
        body->SetMassData(&md);
        return;
    }
    // Mass 2 over areas 1 and 3 gives density 0.5, so parts of 0.5 and 1.5. At double scale the
    // areas are 4 and 12, the density 0.125 and the sum still 2.
    float density = rb->_mass / area;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) f->SetDensity(density);
    body->ResetMassData();
}

void PhysicsWorld::ApplyConstraints(Rigidbody2D& rb) {
    b2Body* b = rb._body;
    if (!b) return;
    uint8_t c = rb._constraints;
    if (b->IsFixedRotation() != ((c & FreezeRotation) != 0)) {
        b->SetFixedRotation((c & FreezeRotation) != 0);
        UpdateMass(b);  // Box2D recomputed it, which forgets the mass of a body without fixtures
    }
    b2Vec2 v = b->GetLinearVelocity();
    if (c & FreezePositionX) v.x = 0;
    if (c & FreezePositionY) v.y = 0;
    b->SetLinearVelocity(v);
    if (c & FreezeRotation) b->SetAngularVelocity(0);
}
