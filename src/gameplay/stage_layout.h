#pragma once
// Where the play field sits. One world unit is 100 canvas units on every
// screen shape: the camera keeps the reference height (or width, on screens
// narrower than the reference) in view, and the world's top is pinned to the
// top of the safe area, where the stage's labels begin.

#include "platform/scene/math.h"

class Camera;

namespace StageLayout {

constexpr float REFERENCE_WIDTH_PX = 1080, REFERENCE_HEIGHT_PX = 2640;
constexpr float CANVAS_UNITS_PER_WORLD = 100;
constexpr float REFERENCE_ORTHO_SIZE = REFERENCE_HEIGHT_PX / CANVAS_UNITS_PER_WORLD / 2;  // 13.2

constexpr float SAFE_TOP_Y = REFERENCE_ORTHO_SIZE;  // world y of the safe area's top
constexpr float BANNER_BAND = 150;                  // canvas units kept free at the top for the banner
constexpr float HEADER_HEIGHT = 600;  // canvas units of labels and buttons; the touch area starts below
constexpr float CATCHER_Y = 7.1f;
constexpr float SPAWN_Y = 5.9f;  // high enough that the largest drawn kind and its glow clear the line
constexpr float GAME_OVER_LINE_Y = 4.2f;
constexpr float FLOOR_HEIGHT = 1.2f;  // half of it rises above the bottom of the safe area
constexpr float SIDE_WALL_WIDTH = 1.0f, SIDE_WALL_HEIGHT = 60.0f;
// How much of each side wall stands inside the screen, so the container shows
// in every window shape and a piece against a wall is never cut by the screen's edge.
constexpr float SIDE_WALL_SHOWN = 0.12f;
constexpr float SENSOR_DEPTH = 4.0f;  // below the screen's bottom edge

// The play region of the reference screen: the width times the height from
// the screen's bottom to the game-over line. Piece shares are chosen on it.
constexpr float REFERENCE_VIEW_WIDTH = REFERENCE_WIDTH_PX / CANVAS_UNITS_PER_WORLD;  // 10.8
constexpr float REFERENCE_BOX_AREA = REFERENCE_VIEW_WIDTH * (GAME_OVER_LINE_Y + REFERENCE_ORTHO_SIZE);

// The camera for a screen of w x h pixels with this safe area (pixels, origin bottom left).
struct View {
    float orthographicSize;
    Vector3 cameraPosition;
    float width;        // world units across the screen
    float bottomY;      // world y of the screen's bottom edge
    float safeBottomY;  // world y of the safe area's bottom
};
View ComputeView(int w, int h, Rect safeArea);

// World x of the side walls' inner faces on `camera`'s screen: the room the
// pieces have, SIDE_WALL_SHOWN inside the screen's edges.
struct Inside {
    float left, right;
};
Inside InnerWalls(const Camera& camera);

}  // namespace StageLayout
