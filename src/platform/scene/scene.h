#pragma once
// The scene model: objects in a tree with a 2D transform, components with a
// fixed lifecycle, templates that build subtrees, and deferred destruction.
//
// Lifecycle of a component, always in this order:
//   OnCreate     once, when its object is first active in the hierarchy (at
//                instantiation for an active template)
//   OnEnable     each time it becomes active and enabled
//   OnFirstFrame once, before its first Update
//   Update       every frame while active and enabled
//   LateUpdate   every frame, after all Updates
//   OnDisable    each time it stops being active and enabled
//   OnDestroy    once, when removed (only if OnCreate ran)
// A component that keeps the base Update or LateUpdate (it has nothing to do
// every frame) is passed over by those walks after their first call.
// OnApplicationPause comes between frames' phases when the application goes
// to the background (true) or comes back (false).
// Hooks may change the tree they are called from (add components, activate,
// destroy at once); the walks re-check what they stand on after every call.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/scene/math.h"
#include "platform/scene/object.h"

class GameObject;
class Component;
struct Collision2D;
class Task;
class TaskHandle;

// Position, rotation about z (degrees, counter-clockwise) and scale, relative
// to the parent. World values are derived on demand.
class Transform {
public:
    Vector3 localPosition() const { return _localPosition; }
    float localRotation() const { return _localRotation; }
    Vector3 localScale() const { return _localScale; }
    void SetLocalPosition(Vector3 p);
    void SetLocalRotation(float degrees);
    void SetLocalScale(Vector3 s);

    Vector3 position() const;  // world
    float rotation() const;    // world, degrees
    Vector3 lossyScale() const;
    void SetPosition(Vector3 world);
    void SetRotation(float worldDegrees);
    void Rotate(float degrees) { SetLocalRotation(_localRotation + degrees); }

    // Maps a point between this transform's local space and world space.
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;

    GameObject& gameObject() const { return *_owner; }
    Transform* parent() const;
    // Bumped on every write; lets physics notice transforms moved by code.
    uint32_t version() const { return _version; }

private:
    friend class GameObject;
    friend class Scene;
    GameObject* _owner = nullptr;
    Vector3 _localPosition;
    float _localRotation = 0;
    Vector3 _localScale = Vector3::One();
    uint32_t _version = 0;
};

class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *_gameObject; }
    Transform& transform() const;

    bool enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    // Starts a frame task owned by this component; its first step runs now.
    // The task ends when this component is destroyed.
    TaskHandle StartTask(Task task);

    // Lifecycle hooks (see the top of this file).
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnFirstFrame() {}
    virtual void Update() { _updates = false; }
    virtual void LateUpdate() { _lateUpdates = false; }
    virtual void OnDestroy() {}
    // The application was sent to the background (true) or came back (false).
    virtual void OnApplicationPause(bool /*pauseStatus*/) {}
    // Physics: this object's body began touching another (delivered after the step).
    virtual void OnContactBegin(const Collision2D&) {}

private:
    friend class GameObject;
    friend class Scene;
    GameObject* _gameObject = nullptr;
    bool _enabled = true;
    bool _created = false;
    bool _started = false;
    bool _updates = true, _lateUpdates = true;  // false: the base hook, nothing to call
    bool _enabledState = false;                 // OnEnable delivered and not yet undone
    size_t _sceneIndex = 0;                     // slot in the scene's component list
};

class GameObject final : public Object {
public:
    std::string name;
    std::string tag;
    std::string layer;
    Transform transform;

    ~GameObject() override;

    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const;
    void SetActive(bool active);
    // True from Destroy() of it or an ancestor until it is removed at the end
    // of the frame, and while its OnDestroy hooks run.
    bool isPendingDestroy() const;

    GameObject* parent() const { return _parent; }
    const std::vector<GameObject*>& children() const { return _children; }
    // Keeps the local transform (the object moves with its new parent).
    void SetParent(GameObject* parent);
    // Direct child by name, or a path "a/b/c".
    GameObject* FindChild(std::string_view path) const;
    // First descendant (depth first) with this name, active or not.
    GameObject* FindDescendant(std::string_view name) const;

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : _components)
            if (auto* t = As<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : _components)
            if (auto* t = As<T>(c.get())) out.push_back(t);
        return out;
    }
    // A final class needs only its type compared: the UI's walks ask for
    // rectangles, canvases and masks many times a frame.
    template <class T>
    static T* As(Component* c) {
        if constexpr (std::is_final_v<T>)
            return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
        else
            return dynamic_cast<T*>(c);
    }
    // This object first, then descendants depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto* child : _children)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->_parent)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

    // First active object in the scene with this name (depth first, in order).
    static GameObject* Find(std::string_view name);

private:
    friend class Scene;
    friend class Transform;
    friend class Component;
    GameObject() = default;

    void Attach(std::unique_ptr<Component> c);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto& c : _components)
            if (auto* t = As<T>(c.get())) out.push_back(t);
        for (auto* child : _children) child->CollectInChildren<T>(out, includeInactive);
    }

    GameObject* _parent = nullptr;
    std::vector<GameObject*> _children;
    std::vector<std::unique_ptr<Component>> _components;
    bool _activeSelf = true;
    bool _pendingDestroy = false;  // Destroy() was called on this object
    bool _destroying = false;      // its removal has begun: hooks of its subtree are running
    bool _building = false;        // inside a template's build: lifecycle waits
};

template <class T>
T* Component::GetComponent() const {
    return _gameObject->GetComponent<T>();
}

// A template builds one subtree under a root object the scene has already
// made (named after the template). Plain data may ride along in a subclass,
// so callers can inspect a template without instantiating it.
struct Template {
    std::string name;
    std::function<void(GameObject& root)> build;

    Template() = default;
    Template(std::string n, std::function<void(GameObject& root)> b)
        : name(std::move(n)), build(std::move(b)) {}
    virtual ~Template() = default;
};
using TemplateRef = std::shared_ptr<const Template>;

// The one scene of the game.
class Scene {
public:
    static Scene& Get();

    // An empty active object; its components come alive as they are added.
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    // Builds the template under `parent`, keeping the template's local
    // position, rotation and scale, then brings the subtree alive.
    GameObject* Instantiate(const Template& t, GameObject* parent = nullptr);
    // Removed at the end of the frame; readable until then. Repeats are ignored.
    void Destroy(GameObject* o);
    // Removed now, children first.
    void DestroyImmediate(GameObject* o);
    // Removes every object now (a fresh scene for tests and restarts).
    void Clear();

    const std::vector<GameObject*>& roots() const { return _roots; }
    GameObject* Find(std::string_view name) const;
    size_t objectCount() const { return _objectCount; }
    // Counts SetParent moves, so a pass that depends on the tree's shape sees one.
    uint64_t reparentCount() const { return _reparents; }

    // Frame phases, in the order the main loop calls them.
    void RunFirstFrames();
    void RunUpdate();
    void RunLateUpdate();
    void FlushDestroyed();
    // Every active component hears it, created or not yet started.
    void SendApplicationPause(bool pauseStatus);

    // Internal: lifecycle plumbing used by GameObject and Component.
    void OnComponentAttached(Component* c);
    void RefreshActive(GameObject* o);
    void RefreshEnabled(Component* c);

private:
    friend class GameObject;
    Scene() = default;
    void Awaken(GameObject* o);
    void DestroyTree(GameObject* o);
    void Detach(GameObject* o);
    template <class Wanted, class Visit>
    void Walk(Wanted wanted, Visit visit);
    void CompactComponents();

    std::vector<GameObject*> _roots;
    std::vector<Component*> _components;  // creation order; removed ones are null until the next walk
    size_t _holes = 0;                    // null slots in _components
    std::vector<Ref<GameObject>> _destroyQueue;
    // Objects made during the outermost template build whose parent is not
    // itself being built: each comes alive when that build ends.
    std::vector<Ref<GameObject>> _builtRoots;
    int _buildDepth = 0;
    size_t _objectCount = 0;
    uint64_t _reparents = 0;
    int _walkDepth = 0;
};

// Shorthands for the scene's operations.
inline GameObject* Instantiate(const Template& t, GameObject* parent = nullptr) {
    return Scene::Get().Instantiate(t, parent);
}
inline void Destroy(GameObject* o) {
    Scene::Get().Destroy(o);
}
inline void DestroyImmediate(GameObject* o) {
    Scene::Get().DestroyImmediate(o);
}
