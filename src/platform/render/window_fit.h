#pragma once
// The desktop window's size and place, worked out without a display so they
// can be tested: the smallest window in which a round is still playable, and
// a saved placement brought back onto the displays connected now.

#include <vector>

namespace WindowFit {

// Window points (SDL's window units; not pixels on a high-DPI screen).
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Box&) const = default;
};

// The play area is never smaller than this, in points.
constexpr int MIN_PLAY_W = 270, MIN_PLAY_H = 660;

// The smallest window whose letterboxed play area at `aspect` (width /
// height) is at least MIN_PLAY_W x MIN_PLAY_H points.
Box Minimum(float aspect);

// `saved` moved and, when it must, shrunk (never below `minimum`) so it lies
// wholly within the usable area of the display it overlaps most; on none of
// them, centred on the first. `displays` empty: `saved` as it is.
Box OnDisplays(Box saved, const std::vector<Box>& displays, Box minimum);

}  // namespace WindowFit
