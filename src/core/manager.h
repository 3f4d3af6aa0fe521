#pragma once
// The manager pattern: a component registers itself as the static Instance of
// its class when created. A second one destroys its own object; a destroyed
// Instance counts as none (the Ref resolves to null); Instance is never cleared.
//
//   class DialogMng : public Component, public Manager<DialogMng> {
//       void OnCreate() override { if (!RegisterInstance(this)) return; ... }
//   };

#include "platform/scene/object.h"
#include "platform/scene/scene.h"

template <class T>
class Manager {
public:
    static inline Ref<T> Instance;

protected:
    // True when `self` is (now) the Instance; false when it destroyed its own object.
    static bool RegisterInstance(T* self) {
        T* current = Instance.get();
        if (current == nullptr) {
            Instance = Ref<T>(self);
            return true;
        }
        if (current == self) return true;
        Destroy(&self->gameObject());
        return false;
    }
};
