// The desktop window's smallest playable size, and a saved placement brought
// back onto the displays connected now.

#include <gtest/gtest.h>

#include "platform/render/letterbox.h"
#include "platform/render/window_fit.h"

namespace {

using WindowFit::Box;

// Whatever the play area's shape, the smallest window still letterboxes it
// at least 270 x 660 points, and a point less on either side would not.
TEST(WindowFitTest, MinimumWindowKeepsThePlayAreaPlayable) {
    struct Case {
        float aspect;
        Box want;
    };
    const Case cases[] = {
        {1080.0f / 2640.0f, {0, 0, 270, 660}},  // the reference portrait shape
        {1.0f, {0, 0, 660, 660}},               // square: the height decides
        {0.25f, {0, 0, 270, 1080}},             // very tall: the width decides
        {0, {0, 0, 270, 660}},                  // no shape: the reference
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aspect);
        Box m = WindowFit::Minimum(c.aspect);
        EXPECT_EQ(m, c.want);
        if (c.aspect <= 0) continue;
        Letterbox::Placement p = Letterbox::Fit(m.w, m.h, c.aspect);
        EXPECT_GE(p.w, WindowFit::MIN_PLAY_W - 1);  // rounding of the fit itself
        EXPECT_GE(p.h, WindowFit::MIN_PLAY_H - 1);
    }
}

TEST(WindowFitTest, SavedPlacementLandsWhollyOnAConnectedDisplay) {
    const std::vector<Box> two = {{0, 0, 1920, 1050}, {1920, 0, 1280, 1000}};
    const Box minimum{0, 0, 270, 660};
    struct Case {
        const char* what;
        Box saved;
        std::vector<Box> displays;
        Box want;
    };
    const Case cases[] = {
        {"kept to the pixel", {300, 40, 398, 972}, two, {300, 40, 398, 972}},
        {"on the second display", {2000, 10, 400, 900}, two, {2000, 10, 400, 900}},
        {"hanging off the bottom", {300, 400, 398, 972}, two, {300, 78, 398, 972}},
        {"across both: onto the one it covers most", {1800, 0, 400, 900}, two, {1920, 0, 400, 900}},
        {"a display unplugged since", {3500, 100, 400, 900}, two, {760, 75, 400, 900}},
        {"larger than its display: shrunk", {-50, -50, 2500, 1200}, two, {0, 0, 1920, 1050}},
        {"below the minimum: grown", {100, 100, 100, 100}, two, {100, 100, 270, 660}},
        {"no display known: as saved", {3500, 100, 400, 900}, {}, {3500, 100, 400, 900}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WindowFit::OnDisplays(c.saved, c.displays, minimum), c.want);
    }
}

}  // namespace
