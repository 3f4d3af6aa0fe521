#include "platform/scene/scene.h"

#include <algorithm>
#include <cassert>

#include "platform/scene/log.h"

// ---------------------------------------------------------------- Transform

namespace {
// Column-major 2D affine map plus a z offset: p' = M p + t.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1;  // [a c; b d]
    float tx = 0, ty = 0, tz = 0;

    static Affine Trs(Vector3 p, float degrees, Vector3 s) {
        float r = degrees * DEG2RAD, cs = std::cos(r), sn = std::sin(r);
        return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, p.x, p.y, p.z};
    }
    Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b,        b * o.a + d * o.b,        a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty, tz + o.tz};
    }
    Vector3 Apply(Vector3 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty, p.z + tz}; }
    Vector3 ApplyInverse(Vector3 p) const {
        float det = a * d - b * c;
        if (std::abs(det) < 1e-20f) return {0, 0, p.z - tz};
        float x = p.x - tx, y = p.y - ty;
        return {(d * x - c * y) / det, (-b * x + a * y) / det, p.z - tz};
    }
};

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
    if (!_gameObject->_building) Scene::Get().RefreshEnabled(this);
}

bool Component::isActiveAndEnabled() const {
    const GameObject& o = *_gameObject;
    return _enabled && _created && !o._building && !o._destroying && o.activeInHierarchy();
}

// ---------------------------------------------------------------- GameObject

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->_parent)
        if (!o->_activeSelf) return false;
    return true;
}

// Derived rather than marked on the subtree, so a child moved out of a
// doomed parent before the end of the frame survives.
bool GameObject::isPendingDestroy() const {
    for (const GameObject* o = this; o; o = o->_parent)
        if (o->_pendingDestroy || o->_destroying) return true;
    return false;
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    if (!_building) Scene::Get().RefreshActive(this);
}

void GameObject::SetParent(GameObject* parent) {
    if (parent == _parent || parent == this) return;
    for (GameObject* p = parent; p; p = p->_parent)
        if (p == this) {
            Debug::LogError("SetParent would make a cycle: " + name);
            return;
        }
    Scene& scene = Scene::Get();
    scene.Detach(this);
    ++scene._reparents;
    _parent = parent;
    if (parent)
        parent->_children.push_back(this);
    else
        scene._roots.push_back(this);
    transform._version++;
    if (!_building)
        scene.RefreshActive(this);
    else if (!parent || !parent->_building)
        scene._builtRoots.emplace_back(this);  // moved out of the subtree being built
}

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

Scene& Scene::Get() {
    static Scene scene;
    return scene;
}

GameObject* Scene::CreateObject(std::string name, GameObject* parent) {
    auto* o = new GameObject();
    o->name = std::move(name);
    o->transform._owner = o;
    o->_building = _buildDepth > 0;
    o->_parent = parent;
    if (parent)
        parent->_children.push_back(o);
    else
        _roots.push_back(o);
    ++_objectCount;
    if (o->_building && !(parent && parent->_building)) _builtRoots.emplace_back(o);
    return o;
}

GameObject* Scene::Instantiate(const Template& t, GameObject* parent) {
    // A template built inside another template's build comes alive with the
    // outermost one, wherever it was placed.
    ++_buildDepth;
    GameObject* root = CreateObject(t.name, parent);
    try {
        if (t.build) t.build(*root);
    } catch (...) {
        if (--_buildDepth == 0) _builtRoots.clear();  // what was built stays inert
        throw;
    }
    if (--_buildDepth > 0) return root;
    std::vector<Ref<GameObject>> built;
    built.swap(_builtRoots);
    for (auto& ref : built)
        if (GameObject* o = ref.get(); o && o->_building) Awaken(o);
    return root;
}

void Scene::Awaken(GameObject* o) {
    auto finish = [](auto& self, GameObject* g) -> void {
        g->_building = false;
        for (auto* child : g->_children) self(self, child);
    };
    finish(finish, o);
    RefreshActive(o);
}

void Scene::OnComponentAttached(Component* c) {
    c->_sceneIndex = _components.size();
    _components.push_back(c);
    GameObject& o = c->gameObject();
    if (o._building || o._destroying || !o.activeInHierarchy()) return;
    Ref<GameObject> alive(&o);
    c->_created = true;
    c->OnCreate();
    if (alive) RefreshEnabled(c);
}

void Scene::RefreshEnabled(Component* c) {
    const GameObject& o = *c->_gameObject;
    bool should = c->_created && c->_enabled && !o._building && !o._destroying && o.activeInHierarchy();
    if (should == c->_enabledState) return;
    c->_enabledState = should;
    if (should)
        c->OnEnable();
    else
        c->OnDisable();
}

// Creates (first time active) and enables or disables the subtree's
// components. A hook may deactivate or destroy what comes after it, so the
// state is read afresh for each component and child.
void Scene::RefreshActive(GameObject* o) {
    Ref<GameObject> alive(o);
    for (size_t i = 0; i < o->_components.size(); ++i) {
        Component* c = o->_components[i].get();
        if (!c->_created && !o->_building && !o->_destroying && o->activeInHierarchy()) {
            c->_created = true;
            c->OnCreate();
            if (!alive) return;
        }
        RefreshEnabled(c);
        if (!alive) return;
    }
    std::vector<Ref<GameObject>> children(o->_children.begin(), o->_children.end());
    for (auto& ref : children)
        if (GameObject* child = ref.get(); child && child->_parent == o) RefreshActive(child);
}

void Scene::Destroy(GameObject* o) {
    if (!o || o->_pendingDestroy || o->_destroying) return;
    o->_pendingDestroy = true;
    _destroyQueue.emplace_back(o);
}

void Scene::DestroyImmediate(GameObject* o) {
    // Already on its way out: a hook of its own subtree asked again.
    if (!o || o->_destroying) return;
    Detach(o);
    DestroyTree(o);
}

// Children first, then this object's OnDisable and OnDestroy. Children stay
// in their parent's list until each is deleted, and are taken one at a time
// from the live list: a hook may remove a sibling at once or make a new child.
void Scene::DestroyTree(GameObject* o) {
    o->_destroying = true;
    auto destroyChildren = [&] {
        while (!o->_children.empty()) DestroyTree(o->_children.front());
    };
    destroyChildren();
    for (size_t i = 0; i < o->_components.size(); ++i) RefreshEnabled(o->_components[i].get());
    for (size_t i = 0; i < o->_components.size(); ++i) {
        Component* c = o->_components[i].get();
        if (c->_created) c->OnDestroy();
        _components[c->_sceneIndex] = nullptr;
        ++_holes;
    }
    destroyChildren();  // made by its own OnDestroy
    Detach(o);
    --_objectCount;
    delete o;
}

void Scene::Detach(GameObject* o) {
    auto& list = o->_parent ? o->_parent->_children : _roots;
    list.erase(std::remove(list.begin(), list.end(), o), list.end());
    o->_parent = nullptr;
}

void Scene::CompactComponents() {
    size_t w = 0;
    for (size_t r = 0; r < _components.size(); ++r) {
        Component* c = _components[r];
        if (!c) continue;
        c->_sceneIndex = w;
        _components[w++] = c;
    }
    _components.resize(w);
    _holes = 0;
}

void Scene::Clear() {
    // Last root first; OnDestroy hooks may make or remove roots meanwhile.
    while (!_roots.empty()) DestroyImmediate(_roots.back());
    _destroyQueue.clear();
    _builtRoots.clear();
    if (_walkDepth == 0) CompactComponents();
}

GameObject* Scene::Find(std::string_view name) const {
    auto visit = [&](auto& self, GameObject* o) -> GameObject* {
        if (!o->_activeSelf) return nullptr;
        if (o->name == name) return o;
        for (auto* c : o->_children)
            if (auto* hit = self(self, c)) return hit;
        return nullptr;
    };
    for (auto* r : _roots)
        if (auto* hit = visit(visit, r)) return hit;
    return nullptr;
}

// One frame phase over the active and enabled components, in creation order.
// Components added during the walk wait for the next frame; removed ones
// leave a null slot, so the walk never compacts under itself. `wanted` reads
// only the component's own flags, so most are passed over before the walk
// up their parents that the active test costs.
template <class Wanted, class Visit>
void Scene::Walk(Wanted wanted, Visit visit) {
    if (_holes && _walkDepth == 0) CompactComponents();
    ++_walkDepth;
    size_t n = _components.size();
    for (size_t i = 0; i < n; ++i)
        if (Component* c = _components[i]; c && wanted(*c) && c->isActiveAndEnabled()) visit(*c);
    --_walkDepth;
}

void Scene::RunFirstFrames() {
    Walk([](const Component& c) { return !c._started; },
         [](Component& c) {
             c._started = true;
             c.OnFirstFrame();
         });
}

void Scene::RunUpdate() {
    Walk([](const Component& c) { return c._started && c._updates; }, [](Component& c) { c.Update(); });
}

void Scene::RunLateUpdate() {
    Walk([](const Component& c) { return c._started && c._lateUpdates; },
         [](Component& c) { c.LateUpdate(); });
}

void Scene::SendApplicationPause(bool pauseStatus) {
    Walk([](const Component&) { return true; },
         [pauseStatus](Component& c) { c.OnApplicationPause(pauseStatus); });
}

void Scene::FlushDestroyed() {
    // OnDestroy handlers may queue more removals; drain until quiet.
    while (!_destroyQueue.empty()) {
        auto queue = std::move(_destroyQueue);
        _destroyQueue.clear();
        for (auto& ref : queue)
            if (GameObject* o = ref.get()) DestroyImmediate(o);
    }
}
