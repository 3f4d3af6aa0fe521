/*
 * Wraps the conversions of the assigned camera; while no camera is set, each conversion returns
 * its input unchanged.
 */
#include "gameplay/coordinate_utility.h"

void CoordinateUtility::OnCreate() {
    RegisterInstance(this);
}

Vector2 CoordinateUtility::ScreenToWorldPoint(Vector2 target) const {
    const Camera* camera = _camera.get();
    return camera ? camera->ScreenToWorldPoint({target.x, target.y, 0}).xy() : target;
}

Vector3 CoordinateUtility::ScreenToWorldPoint(Vector3 target) const {
    const Camera* camera = _camera.get();
    if (!camera) return target;
    // The caller's z goes into the conversion too, where the Vector2 overload passes 0.
    Vector3 w = camera->ScreenToWorldPoint(target);
    return {w.x, w.y, target.z};
}

Vector2 CoordinateUtility::WorldToScreenPoint(Vector2 target) const {
    const Camera* camera = _camera.get();
    return camera ? camera->WorldToScreenPoint({target.x, target.y, 0}).xy() : target;
}
