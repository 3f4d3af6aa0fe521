#include "platform/render/window_fit.h"

#include <algorithm>
#include <cmath>

namespace WindowFit {

namespace {
// Up, but not past a whole number that float rounding only just missed.
int CeilPoints(float v) {
    return int(std::ceil(v - 1e-3f));
}
}  // namespace

Box Minimum(float aspect) {
    if (!(aspect > 0)) aspect = float(MIN_PLAY_W) / float(MIN_PLAY_H);
    // The play area is as large as fits: its height is the window's height
    // unless the width is what limits it.
    int h = std::max(MIN_PLAY_H, CeilPoints(float(MIN_PLAY_W) / aspect));
    int w = std::max(MIN_PLAY_W, CeilPoints(float(h) * aspect));
    return {0, 0, w, h};
}

namespace {
long long Overlap(const Box& a, const Box& b) {
    long long w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    long long h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}
}  // namespace

Box OnDisplays(Box saved, const std::vector<Box>& displays, Box minimum) {
    if (displays.empty()) return saved;
    const Box* best = nullptr;
    long long most = 0;
    for (const Box& d : displays)
        if (long long o = Overlap(saved, d); o > most) most = o, best = &d;
    Box out = saved;
    const Box& d = best ? *best : displays.front();
    out.w = std::max(minimum.w, std::min(saved.w, d.w));
    out.h = std::max(minimum.h, std::min(saved.h, d.h));
    if (!best) {
        out.x = d.x + (d.w - out.w) / 2;
        out.y = d.y + (d.h - out.h) / 2;
        return out;
    }
    // Right and bottom edges first, so a window larger than the display keeps its top-left on it.
    out.x = std::max(d.x, std::min(out.x, d.x + d.w - out.w));
    out.y = std::max(d.y, std::min(out.y, d.y + d.h - out.h));
    return out;
}

}  // namespace WindowFit
