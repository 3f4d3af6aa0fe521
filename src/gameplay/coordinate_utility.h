#pragma once
// Screen <-> world conversion through the play camera, at depth 0.

#include "core/manager.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"

class CoordinateUtility : public Component, public Manager<CoordinateUtility> {
public:
    Ref<Camera> _camera;  // scene value: the play camera

    void OnCreate() override;

    Vector2 ScreenToWorldPoint(Vector2 target) const;
    Vector3 ScreenToWorldPoint(Vector3 target) const;  // depth passed through
    Vector2 WorldToScreenPoint(Vector2 target) const;
};
