#pragma once
// Identity for everything that lives in the scene. Ids are never reused, so a
// Ref<T> held across frames resolves to null once its object is gone.

#include <cstdint>

using ObjectId = uint64_t;

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId GetInstanceId() const { return _id; }

    // The live object with this id, or null.
    static Object* Find(ObjectId id);

private:
    ObjectId _id;
};

// A handle that knows when its object is gone. Resolve it on use; never keep
// the raw pointer across frames.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : _id(p ? static_cast<const Object*>(p)->GetInstanceId() : 0) {}

    T* get() const {
        Object* o = _id ? Object::Find(_id) : nullptr;
        return o ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    ObjectId id() const { return _id; }
    bool operator==(const Ref& o) const { return _id == o._id; }
    bool operator==(const T* p) const { return get() == p; }

private:
    ObjectId _id = 0;
};
