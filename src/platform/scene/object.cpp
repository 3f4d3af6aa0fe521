/*
 * Registers each Object under a rising id while it lives, so Find can turn an id into a pointer or
 * null.
 */
#include "platform/scene/object.h"

#include <unordered_map>

namespace {
// Starts at 1 because Ref uses 0 for null.
ObjectId gNextId = 1;
std::unordered_map<ObjectId, Object*>& Registry() {
    static std::unordered_map<ObjectId, Object*> registry;
    return registry;
}
}  // namespace

Object::Object() : _id(gNextId++) {
    Registry().emplace(_id, this);
}
Object::~Object() {
    Registry().erase(_id);
}

Object* Object::Find(ObjectId id) {
    auto& r = Registry();
    auto it = r.find(id);
    return it == r.end() ? nullptr : it->second;
}
