/*
 * Checks how the UI adapts to the screen: the viewport that keeps an aspect ratio, the anchors
 * taken from the safe area, the reference resolution of a canvas and the ring of loading images.
 * The viewport is a plain calculation tested by table without a scene. The other tests build small
 * scenes, and several overwrite a value first to learn whether a component writes it again.
 */
#include <gtest/gtest.h>

#include "support/ui_frames.h"
#include "ui/loading_anim_player.h"
#include "ui/screen_fit.h"

namespace {

TEST(AspectKeeperTest, ViewportTable) {
    struct Case {
        float w, h;
        Vector2 aspect;
        Rect expected;
    };
    // The viewport is a fraction of the screen. At 2000x1000 with aspect 1:1 the picture fills
    // half the width, so width is 0.5 and x is (1 - 0.5) / 2 = 0.25. For the phone, (1080/2640) /
    // (1170/2532) is about 0.8853, which leaves about 0.0573 on either side.
    const Case cases[] = {
        {1080, 2640, {1080, 2640}, {0, 0, 1, 1}},                // same aspect
        {1000, 1000, {1, 1}, {0, 0, 1, 1}},                      // r exactly 1
        {2000, 1000, {1, 1}, {0.25f, 0, 0.5f, 1}},               // wider screen: bars left and right
        {1000, 2000, {1, 1}, {0, 0.25f, 1, 0.5f}},               // taller screen: bars top and bottom
        {1170, 2532, {1080, 2640}, {0.05734f, 0, 0.88532f, 1}},  // a phone wider than the reference
        {0, 0, {1, 1}, {0, 0, 1, 1}},                            // no screen yet: whole viewport
    };
    for (const Case& c : cases) {
        Rect r = AspectKeeper::ViewportFor(c.w, c.h, c.aspect);
        EXPECT_NEAR(r.x, c.expected.x, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(r.y, c.expected.y, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(r.width, c.expected.width, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(r.height, c.expected.height, 1e-3) << c.w << "x" << c.h;
    }
}

class ScreenFitTest : public UiTest {};

TEST_F(ScreenFitTest, SafeAreaAnchorsFollowTheSafeAreaOnlyWhenItChanges) {
    Screen::SetSize(1000, 2000);
    // Anchors are fractions of the screen: y runs from 100/2000 = 0.05 to (100 + 1800)/2000 =
    // 0.95, and x covers the full width.
    Screen::SetSafeArea({0, 100, 1000, 1800});
    GameObject* canvas = Scene::Get().CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* panel = Scene::Get().CreateObject("SafeAreaPanelFront", canvas);
    auto* rt = panel->AddComponent<RectTransform>();
    panel->AddComponent<SafeAreaCanvas>();
    // Applied when created.
    EXPECT_EQ(rt->anchorMin, Vector2(0, 0.05f));
    EXPECT_EQ(rt->anchorMax, Vector2(1, 0.95f));

    rt->anchorMin = {0.3f, 0.3f};  // changed behind its back: an unchanged area leaves it
    UiFrames::Step(2);
    EXPECT_EQ(rt->anchorMin, Vector2(0.3f, 0.3f));

    // Now x is the inset axis: 50/1000 = 0.05 to (50 + 900)/1000 = 0.95, while y goes back to 0 to
    // 1.
    Screen::SetSafeArea({50, 0, 900, 2000});  // a rotation or a new notch
    UiFrames::Step();
    EXPECT_NEAR(rt->anchorMin.x, 0.05f, 1e-6);
    EXPECT_NEAR(rt->anchorMin.y, 0.0f, 1e-6);
    EXPECT_NEAR(rt->anchorMax.x, 0.95f, 1e-6);
    EXPECT_NEAR(rt->anchorMax.y, 1.0f, 1e-6);
}

TEST_F(ScreenFitTest, CanvasInitializerSetsTheReferenceOnEveryEnable) {
    GameObject* o = Scene::Get().CreateObject("Canvas");
    auto* canvas = o->AddComponent<Canvas>();
    // A deliberately different value, so the check after adding the initializer proves that it
    // wrote the reference.
    canvas->referenceResolution = {100, 100};
    o->AddComponent<UICanvasInitializer>();
    EXPECT_EQ(canvas->referenceResolution, UICanvasInitializer::REFERENCE_RESOLUTION);
    o->SetActive(false);
    canvas->referenceResolution = {100, 100};
    o->SetActive(true);
    EXPECT_EQ(canvas->referenceResolution, UICanvasInitializer::REFERENCE_RESOLUTION);
}

TEST_F(ScreenFitTest, LoadingIndicatorPlacesImagesClockwiseOnACircle) {
    for (int n : {1, 4}) {
        GameObject* canvas = Scene::Get().CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        GameObject* root = Scene::Get().CreateObject("Loading", canvas);
        // Kept inactive until the images and the player are in place, so activation finds the
        // complete set.
        root->SetActive(false);
        root->AddComponent<RectTransform>();
        std::vector<Image*> images;
        for (int i = 0; i < n; ++i) {
            GameObject* dot = Scene::Get().CreateObject("dot", root);
            images.push_back(dot->AddComponent<Image>());
        }
        root->AddComponent<LoadingAnimPlayer>();
        root->SetActive(true);
        // Read without running a frame: the placement must be done by the activation itself. With
        // four images the angle falls by 90 degrees each, from (50, 0) to (0, -50).
        Vector2 first = images[0]->rectTransform()->anchoredPosition;
        EXPECT_NEAR(first.x, 50, 1e-4);
        EXPECT_NEAR(first.y, 0, 1e-4);
        if (n == 4) {
            Vector2 second = images[1]->rectTransform()->anchoredPosition;  // a quarter turn clockwise
            EXPECT_NEAR(second.x, 0, 1e-4);
            EXPECT_NEAR(second.y, -50, 1e-4);
        }
        // The first fades from the start, the last waits (n-1)/n s.
        UiFrames::StepSeconds(0.5);
        // At 0.5 s the first image has already lost opacity, while the last of four waits 0.75 s
        // and is still fully opaque.
        EXPECT_LT(images[0]->color.a, 0.9f);
        if (n == 4) {
            EXPECT_FLOAT_EQ(images[3]->color.a, 1.0f);
        }
        // Empties the scene so the next count does not run beside this canvas and its images.
        Scene::Get().Clear();
    }
}

}  // namespace
