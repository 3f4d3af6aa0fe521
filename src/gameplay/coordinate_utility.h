#pragma once
// Screen <-> world conversion through the play camera, at depth 0.

#include "core/manager.h"
#include "platform/render/render.h"
#include "platform/scene/math.h"
#include "platform/scene/object.h"

class CoordinateUtility : public Component, public Manager<CoordinateUtility> {
public:
    Ref<Camera> _camera;  // scene value: the play camera

    void OnCreate() override;

    Vector2 ScreenToWorldPoint(Vector2 target) const;
    Vector3 ScreenToWorldPoint(Vector3 target) const;  // depth passed through
    Vector2 WorldToScreenPoint(Vector2 target) const;
};
