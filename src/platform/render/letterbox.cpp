/*
 * Fits the play area into the window and maps window points back into it.
 */
#include "platform/render/letterbox.h"

#include <algorithm>
#include <cmath>

namespace Letterbox {

Placement Fit(int outW, int outH, float aspect) {
    outW = std::max(1, outW), outH = std::max(1, outH);
    if (!(aspect > 0)) aspect = float(outW) / float(outH);
    Placement p;
    p.h = outH;
    // Full height is tried first: 1080 x 1920 at aspect 0.5 gives 960 wide and bars of 60. If that
    // is too wide, the width rules instead.
    p.w = std::max(1, int(std::lround(outH * aspect)));
    if (p.w > outW) {
        p.w = outW;
        p.h = std::clamp(int(std::lround(outW / aspect)), 1, outH);
    }
    p.x = (outW - p.w) / 2;
    p.y = (outH - p.h) / 2;
    return p;
}

std::optional<Vector2> ToScreen(const Placement& p, float x, float y, bool clamp) {
    int px = int(std::floor(x)) - p.x, py = int(std::floor(y)) - p.y;
    bool inside = px >= 0 && py >= 0 && px < p.w && py < p.h;
    if (!inside && !clamp) return std::nullopt;
    px = std::clamp(px, 0, p.w - 1), py = std::clamp(py, 0, p.h - 1);
    // Flips y, since the window counts rows from the top.
    return Vector2{float(px) + 0.5f, float(p.h - 1 - py) + 0.5f};
}

}  // namespace Letterbox
