// Where the play area sits in windows of every shape, and which window points
// reach it.

#include <gtest/gtest.h>

#include "platform/render/letterbox.h"

namespace {

TEST(LetterboxTest, PlayAreaKeepsItsShapeCentredWithBarsOnTheOtherSides) {
    const float aspect = 1080.0f / 2640.0f;
    struct Case {
        int outW, outH;
        Letterbox::Placement want;
    };
    const Case cases[] = {
        {398, 972, {0, 0, 398, 972}},       // the default portrait strip: no bars
        {1200, 700, {457, 0, 286, 700}},    // landscape: bars left and right
        {1000, 1000, {295, 0, 409, 1000}},  // square
        {300, 1500, {0, 383, 300, 733}},    // taller than the play area: bars above and below
        {1, 1, {0, 0, 1, 1}},               // never empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.outW) + "x" + std::to_string(c.outH));
        Letterbox::Placement p = Letterbox::Fit(c.outW, c.outH, aspect);
        EXPECT_EQ(p.x, c.want.x);
        EXPECT_EQ(p.y, c.want.y);
        EXPECT_EQ(p.w, c.want.w);
        EXPECT_EQ(p.h, c.want.h);
        EXPECT_LE(p.x + p.w, c.outW);
        EXPECT_LE(p.y + p.h, c.outH);
    }
}

TEST(LetterboxTest, WindowPointsOnTheBarsReachNothingUnlessADragIsHeld) {
    Letterbox::Placement p{457, 0, 286, 700};
    // Top-left window pixel of the play area: bottom-left origin, pixel centre.
    auto corner = Letterbox::ToScreen(p, 457.2f, 0.7f, false);
    ASSERT_TRUE(corner);
    EXPECT_FLOAT_EQ(corner->x, 0.5f);
    EXPECT_FLOAT_EQ(corner->y, 699.5f);
    EXPECT_FALSE(Letterbox::ToScreen(p, 100, 300, false)) << "left bar";
    EXPECT_FALSE(Letterbox::ToScreen(p, 743, 300, false)) << "first pixel of the right bar";
    // Clamped: a drag that went onto a bar stays on the nearest edge pixel.
    auto held = Letterbox::ToScreen(p, 1100, 300, true);
    ASSERT_TRUE(held);
    EXPECT_FLOAT_EQ(held->x, 285.5f);
    EXPECT_FLOAT_EQ(held->y, 399.5f);
}

}  // namespace
