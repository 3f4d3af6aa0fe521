/*
 * Fits the camera to a screen and its safe area, and finds the side walls' inner faces from what a
 * camera shows.
 */
#include "gameplay/stage_layout.h"

#include <algorithm>

#include "platform/render/render.h"

namespace StageLayout {

View ComputeView(int w, int h, Rect safeArea) {
    float width = float(std::max(w, 1)), height = float(std::max(h, 1));
    float referenceAspect = REFERENCE_WIDTH_PX / REFERENCE_HEIGHT_PX;
    float aspect = width / height;
    View v{};
    // Narrower than the reference: keep its width in view instead of its height.
    v.orthographicSize = REFERENCE_ORTHO_SIZE * std::max(1.0f, referenceAspect / aspect);
    float pixelsPerUnit = height / (2 * v.orthographicSize);
    float safeTop = safeArea.height > 0 ? safeArea.y + safeArea.height : height;
    // A 1080 x 2640 screen with its safe top at 2540 puts the camera at 13.2 - 1220 / 100 = 1.
    float cameraY = SAFE_TOP_Y - (safeTop - height / 2) / pixelsPerUnit;
    v.cameraPosition = {0, cameraY, 0};
    v.width = width / pixelsPerUnit;
    v.bottomY = cameraY - v.orthographicSize;
    v.safeBottomY = v.bottomY + (safeArea.height > 0 ? safeArea.y : 0) / pixelsPerUnit;
    return v;
}

Inside InnerWalls(const Camera& camera) {
    float left = camera.ScreenToWorldPoint({0, 0, 0}).x;
    float right = camera.ScreenToWorldPoint({float(Screen::width()), 0, 0}).x;
    return {left + SIDE_WALL_SHOWN, right - SIDE_WALL_SHOWN};
}

}  // namespace StageLayout
