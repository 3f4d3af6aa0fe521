/*
 * Keeps a tree of game objects, derives their world transforms and drives their components through
 * creation, enabling, frame phases and destruction. Transforms store local values and work out
 * world values by walking up the parents on demand. The one Scene holds the root list and a flat
 * component array in attach order, which the frame phases walk. Objects made inside a template's
 * build stay dormant until the outermost Instantiate awakens them. Destroy merely queues an
 * object, and FlushDestroyed later removes it.
 */
#include "platform/scene.h"

#include <algorithm>
#include <cassert>

#include "platform/log.h"

// ---------------------------------------------------------------- Transform

namespace {
// Column-major 2D affine map plus a z offset: p' = M p + t.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1;  // [a c; b d]
    float tx = 0, ty = 0, tz = 0;

    // Scales, then rotates, then translates. With 90 degrees and scale (2, 1), the point (1, 0)
    // becomes (2, 0) and then (0, 2). s.z goes unused, since z is carried as a plain offset.
    static Affine Trs(Vector3 p, float degrees, Vector3 s) {
        float r = degrees * kDeg2Rad, cs = std::cos(r), sn = std::sin(r);
        return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, p.x, p.y, p.z};
    }
    // The right-hand map applies first: (A * B).Apply(p) equals A.Apply(B.Apply(p)).
    Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b,        b * o.a + d * o.b,        a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty, tz + o.tz};
    }
    Vector3 Apply(Vector3 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty, p.z + tz}; }
    Vector3 ApplyInverse(Vector3 p) const {
        float det = a * d - b * c;
        // A zero scale on x or y flattens the map, so no inverse exists; x and y fall back to 0
        // instead of dividing by about zero.
        if (std::abs(det) < 1e-20f) return {0, 0, p.z - tz};
        float x = p.x - tx, y = p.y - ty;
        return {(d * x - c * y) / det, (-b * x + a * y) / det, p.z - tz};
    }
};

// Multiplies parents on the left, up to the root. Nothing is cached, so the cost of a call grows
// with depth.
Affine WorldMatrix(const Transform& t) {
    Affine local = Affine::Trs(t.localPosition(), t.localRotation(), t.localScale());
    const Transform* p = t.parent();
    return p ? WorldMatrix(*p) * local : local;
}
}  // namespace

void Transform::SetLocalPosition(Vector3 p) {
    _localPosition = p;
    ++_version;
}
void Transform::SetLocalRotation(float degrees) {
    _localRotation = degrees;
    ++_version;
}
void Transform::SetLocalScale(Vector3 s) {
    _localScale = s;
    ++_version;
}
Transform* Transform::parent() const {
    return _owner->parent() ? &_owner->parent()->transform : nullptr;
}

Vector3 Transform::position() const {
    const Transform* p = parent();
    return p ? p->TransformPoint(_localPosition) : _localPosition;
}
// Angles add up without wrapping: 350 under a parent at 20 reads 370.
float Transform::rotation() const {
    const Transform* p = parent();
    return p ? p->rotation() + _localRotation : _localRotation;
}
Vector3 Transform::lossyScale() const {
    const Transform* p = parent();
    if (!p) return _localScale;
    Vector3 ps = p->lossyScale();
    return {ps.x * _localScale.x, ps.y * _localScale.y, ps.z * _localScale.z};
}
void Transform::SetPosition(Vector3 world) {
    const Transform* p = parent();
    SetLocalPosition(p ? p->InverseTransformPoint(world) : world);
}
void Transform::SetRotation(float worldDegrees) {
    const Transform* p = parent();
    SetLocalRotation(p ? worldDegrees - p->rotation() : worldDegrees);
}
Vector3 Transform::TransformPoint(Vector3 local) const {
    return WorldMatrix(*this).Apply(local);
}
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    return WorldMatrix(*this).ApplyInverse(world);
}

// ---------------------------------------------------------------- Component

Component::~Component() = default;

Transform& Component::transform() const {
    return _gameObject->transform;
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    // During a build just the flag changes; Awaken applies it later through RefreshEnabled.
    if (!_gameObject->_building) Scene::Get().RefreshEnabled(this);
}

bool Component::isActiveAndEnabled() const {
    return _enabled && _created && !_gameObject->_building && _gameObject->activeInHierarchy();
}

// ---------------------------------------------------------------- GameObject

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->_parent)
        if (!o->_activeSelf) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    if (!_building) Scene::Get().RefreshActive(this);
}

void GameObject::SetParent(GameObject* parent) {
    if (parent == _parent || parent == this) return;
    // Walking up from the new parent must not meet this object, or upward loops such as
    // activeInHierarchy would run forever.
    for (GameObject* p = parent; p; p = p->_parent)
        if (p == this) {
            Debug::LogError("SetParent would make a cycle: " + name);
            return;
        }
    Scene& scene = Scene::Get();
    // Detach chooses the list to erase from by the old _parent, so it has to run before _parent
    // changes.
    scene.Detach(this);
    _parent = parent;
    if (parent)
        parent->_children.push_back(this);
    else
        scene._roots.push_back(this);
    transform._version++;
    if (!_building) scene.RefreshActive(this);
}

// Follows a path such as "panel/title" through direct children, inactive ones included. The first
// child with a matching name wins, and an empty path gives this object.
GameObject* GameObject::FindChild(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (auto* c : cur->_children)
            if (c->name == head) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(cur);
}

GameObject* GameObject::FindDescendant(std::string_view n) const {
    for (auto* c : _children) {
        if (c->name == n) return c;
        if (auto* d = c->FindDescendant(n)) return d;
    }
    return nullptr;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    c->_gameObject = this;
    Component* raw = c.get();
    _components.push_back(std::move(c));
    Scene::Get().OnComponentAttached(raw);
}

GameObject* GameObject::Find(std::string_view name) {
    return Scene::Get().Find(name);
}

// ---------------------------------------------------------------- Scene

namespace {
// How many Instantiate builds are nested right now; CreateObject marks objects as _building while
// it is above zero.
int gBuildDepth = 0;
}

Scene& Scene::Get() {
    static Scene scene;
    return scene;
}

GameObject* Scene::CreateObject(std::string name, GameObject* parent) {
    auto* o = new GameObject();
    o->name = std::move(name);
    o->transform._owner = o;
    o->_building = gBuildDepth > 0;
    o->_parent = parent;
    if (parent)
        parent->_children.push_back(o);
    else
        _roots.push_back(o);
    ++_objectCount;
    return o;
}

GameObject* Scene::Instantiate(const Template& t, GameObject* parent) {
    ++gBuildDepth;
    GameObject* root = CreateObject(t.name, parent);
    if (t.build) t.build(*root);
    --gBuildDepth;
    // A template built inside another template's build comes alive with its host.
    if (gBuildDepth == 0) Awaken(root);
    return root;
}

void Scene::Awaken(GameObject* o) {
    o->_building = false;
    if (o->activeInHierarchy()) {
        // Indexed, because OnCreate may attach components and grow the vector.
        for (size_t i = 0; i < o->_components.size(); ++i) {
            Component* c = o->_components[i].get();
            if (!c->_created) {
                // Set before the call, so a nested refresh cannot run OnCreate twice.
                c->_created = true;
                c->OnCreate();
            }
            RefreshEnabled(c);
        }
    }
    // A copy, because callbacks below may add or move children during the loop.
    auto children = o->_children;
    for (auto* child : children) Awaken(child);
}

void Scene::OnComponentAttached(Component* c) {
    c->_sceneIndex = _components.size();
    _components.push_back(c);
    GameObject& o = c->gameObject();
    // The component is registered all the same; its creation waits for Awaken or for the first
    // RefreshActive that finds the object active.
    if (o._building || !o.activeInHierarchy()) return;
    c->_created = true;
    c->OnCreate();
    RefreshEnabled(c);
}

// Calls back just on a change, so OnEnable and OnDisable alternate. _enabledState is written
// first, so a callback that toggles the component again sees the current state.
void Scene::RefreshEnabled(Component* c) {
    bool should =
        c->_created && c->_enabled && !c->_gameObject->_building && c->_gameObject->activeInHierarchy();
    if (should == c->_enabledState) return;
    c->_enabledState = should;
    if (should)
        c->OnEnable();
    else
        c->OnDisable();
}

// Objects with their own _activeSelf off stay inactive when an ancestor comes on. Components get a
// delayed OnCreate on first activation.
void Scene::RefreshActive(GameObject* o) {
    bool active = o->activeInHierarchy();
    for (size_t i = 0; i < o->_components.size(); ++i) {
        Component* c = o->_components[i].get();
        if (active && !c->_created) {
            c->_created = true;
            c->OnCreate();
        }
        RefreshEnabled(c);
    }
    auto children = o->_children;
    for (auto* child : children) RefreshActive(child);
}

// Marks the whole subtree but queues its top alone, since DestroyTree takes the children along.
// Until the flush the components keep running their phases.
void Scene::Destroy(GameObject* o) {
    if (!o || o->_pendingDestroy) return;
    std::function<void(GameObject*)> mark = [&](GameObject* g) {
        g->_pendingDestroy = true;
        for (auto* c : g->_children) mark(c);
    };
    mark(o);
    _destroyQueue.push_back(Ref<GameObject>(o));
}

void Scene::DestroyImmediate(GameObject* o) {
    if (!o) return;
    Detach(o);
    DestroyTree(o);
    // During a walk the slots stay null, because moving entries would make the loop skip
    // components; the walk compacts when it ends.
    if (_walkDepth == 0) CompactComponents();
}

// Children go before their parent, and all OnDisable calls on an object come before its first
// OnDestroy. Components that were not created get neither. The caller must Detach the top object
// first, as its parent's list is not touched here.
void Scene::DestroyTree(GameObject* o) {
    o->_pendingDestroy = true;
    auto children = o->_children;
    for (auto* child : children) DestroyTree(child);
    for (auto& c : o->_components) {
        if (c->_enabledState) {
            c->_enabledState = false;
            c->OnDisable();
        }
    }
    for (auto& c : o->_components) {
        if (c->_created) c->OnDestroy();
        _components[c->_sceneIndex] = nullptr;
    }
    --_objectCount;
    delete o;
}

void Scene::Detach(GameObject* o) {
    auto& list = o->_parent ? o->_parent->_children : _roots;
    list.erase(std::remove(list.begin(), list.end(), o), list.end());
    o->_parent = nullptr;
}

// Closes the gaps and keeps the order: [A, null, B] becomes [A, B], with B's _sceneIndex going
// from 2 to 1. DestroyTree relies on that index.
void Scene::CompactComponents() {
    size_t w = 0;
    for (size_t r = 0; r < _components.size(); ++r) {
        Component* c = _components[r];
        if (!c) continue;
        c->_sceneIndex = w;
        _components[w++] = c;
    }
    _components.resize(w);
}

void Scene::Clear() {
    _destroyQueue.clear();
    // A copy, since DestroyImmediate erases from _roots. The last root in the list goes first.
    auto roots = _roots;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) DestroyImmediate(*it);
}

// Preorder search that skips inactive objects with all their descendants, unlike FindChild and
// FindDescendant.
GameObject* Scene::Find(std::string_view name) const {
    std::function<GameObject*(GameObject*)> visit = [&](GameObject* o) -> GameObject* {
        if (!o->_activeSelf) return nullptr;
        if (o->name == name) return o;
        for (auto* c : o->_children)
            if (auto* hit = visit(c)) return hit;
        return nullptr;
    };
    for (auto* r : _roots)
        if (auto* hit = visit(r)) return hit;
    return nullptr;
}

// Components added during a phase wait for the next frame; removals null
// their slot so the walk stays valid.
void Scene::RunFirstFrames() {
    ++_walkDepth;
    size_t n = _components.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = _components[i];
        if (c && !c->_started && c->isActiveAndEnabled()) {
            c->_started = true;
            c->OnFirstFrame();
        }
    }
    --_walkDepth;
    CompactComponents();
}

void Scene::RunUpdate() {
    ++_walkDepth;
    size_t n = _components.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = _components[i];
        // A component that has not had OnFirstFrame yet stays out, even when it was attached in an
        // earlier phase of this frame.
        if (c && c->_started && c->isActiveAndEnabled()) c->Update();
    }
    --_walkDepth;
    CompactComponents();
}

void Scene::RunLateUpdate() {
    ++_walkDepth;
    size_t n = _components.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = _components[i];
        if (c && c->_started && c->isActiveAndEnabled()) c->LateUpdate();
    }
    --_walkDepth;
    CompactComponents();
}

void Scene::FlushDestroyed() {
    // OnDestroy handlers may queue more removals; drain until quiet.
    while (!_destroyQueue.empty()) {
        // Taken out first, so requests from OnDestroy land in the member queue and not in the one
        // being looped over.
        auto queue = std::move(_destroyQueue);
        _destroyQueue.clear();
        for (auto& ref : queue)
            if (GameObject* o = ref.get()) DestroyImmediate(o);
    }
}
