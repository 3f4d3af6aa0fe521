#pragma once
// Where the portrait play area sits in a window of any shape: as large as
// fits at its own aspect, centred, with bars on the two other sides.

#include <optional>

#include "platform/scene/math.h"

namespace Letterbox {

struct Placement {
    int x = 0, y = 0;  // top-left corner in drawable pixels (SDL's top-left origin)
    int w = 1, h = 1;  // the play area in pixels: this is the game's screen
};

// The play area for a drawable of outW x outH pixels at `aspect` (width / height).
Placement Fit(int outW, int outH, float aspect);

// A window point (drawable pixels, top-left origin) as a screen point of the
// play area (pixels, origin bottom left, the centre of the pixel hit); none
// outside the play area unless `clamp`, which pulls it onto the nearest edge
// pixel (a drag that left the play area keeps its finger on the border).
std::optional<Vector2> ToScreen(const Placement& p, float x, float y, bool clamp);

}  // namespace Letterbox
