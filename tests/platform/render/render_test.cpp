// Camera conversions, the canvas scaler, RectTransform layout and the
// application's language guess.

#include <gtest/gtest.h>

#include "platform/render/render.h"
#include "platform/scene/log.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"

namespace {

// The scene and the screen size are reached through static calls and outlive a test, so each test
// starts from an empty scene on a 1000 x 2000 screen. TearDown empties the scene again and puts
// back 1080 x 2640 for whatever runs next.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Scene::Get().Clear();
        Screen::SetSize(1000, 2000);
    }
    void TearDown() override {
        Scene::Get().Clear();
        Screen::SetSize(1080, 2640);
    }
};

// Each axis is compared on its own with an absolute tolerance of 0.001, because the expected
// values include fractions such as 5/3 that floats cannot hold exactly. The text names the table
// row in a failure.
void ExpectNear(Vector2 got, Vector2 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
}

void ExpectRect(Rect got, Rect want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.width, want.width, 1e-3f) << what;
    EXPECT_NEAR(got.height, want.height, 1e-3f) << what;
}

// ---------------------------------------------------------------- camera

using CameraTest = SceneTest;

TEST_F(CameraTest, ConvertsViewportCornersAndCentreBothWays) {
    GameObject* o = Scene::Get().CreateObject("cam");
    o->transform.SetPosition({3, -2, -10});
    auto* cam = o->AddComponent<Camera>();
    // orthographicSize is half the height of the view in world units: 1200 viewport pixels over 2
    // * 4 units gives the 150 pixels per unit. The width follows from it, 500 / 150 = 10/3 units,
    // so 5/3 to either side of the camera.
    cam->orthographicSize = 4;
    cam->rect = {0.1f, 0.2f, 0.5f, 0.6f};
    // Viewport: x 100..600, y 400..1600 pixels; 150 pixels per world unit, so
    // the view spans x 3 -+ 5/3 and y -2 -+ 4.
    ExpectRect(cam->pixelRect(), {100, 400, 500, 1200}, "pixel rect");
    // The aspect comes from the viewport's pixels, 500 x 1200, and not from the screen's 1000 x
    // 2000.
    EXPECT_NEAR(cam->aspect(), 500.0f / 1200.0f, 1e-6f);

    // Each row is checked in both directions. The last one lies outside the viewport and must be
    // extrapolated, not clamped: 350 pixels left of the centre and 1000 below it give 3 - 350/150
    // = 0.667 and -2 - 1000/150 = -8.667.
    struct Case {
        const char* name;
        Vector2 screen, world;
    } cases[] = {
        {"bottom left", {100, 400}, {3 - 5.0f / 3, -6}},
        {"bottom right", {600, 400}, {3 + 5.0f / 3, -6}},
        {"top left", {100, 1600}, {3 - 5.0f / 3, 2}},
        {"top right", {600, 1600}, {3 + 5.0f / 3, 2}},
        {"centre", {350, 1000}, {3, -2}},
        {"screen origin, outside the viewport", {0, 0}, {3 - 350.0f / 150, -2 - 1000.0f / 150}},
    };
    for (const Case& c : cases) {
        Vector3 w = cam->ScreenToWorldPoint({c.screen.x, c.screen.y, 0});
        ExpectNear(w.xy(), c.world, std::string("to world: ") + c.name);
        Vector3 s = cam->WorldToScreenPoint({c.world.x, c.world.y, 0});
        ExpectNear(s.xy(), c.screen, std::string("to screen: ") + c.name);
        // The rows above pass z as 0 and compare only x and y, so this round trip uses a depth of
        // 7 to show that z survives going to the world and back.
        Vector3 back = cam->WorldToScreenPoint(cam->ScreenToWorldPoint({c.screen.x, c.screen.y, 7}));
        EXPECT_NEAR(back.z, 7, 1e-4f) << c.name;
    }
}

TEST_F(CameraTest, MainPrefersTheTaggedCameraAndFollowsItsMoves) {
    // The untagged camera is created first, so returning simply the first camera found would fail
    // the check for the tagged one.
    auto* first = Scene::Get().CreateObject("first")->AddComponent<Camera>();
    GameObject* tagged = Scene::Get().CreateObject("tagged");
    tagged->tag = "MainCamera";
    auto* mainCam = tagged->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), mainCam);
    // The tag alone is not enough: while its object is inactive the tagged camera is passed over,
    // and the untagged one stands in for it.
    tagged->SetActive(false);
    EXPECT_EQ(Camera::main(), first);
    tagged->SetActive(true);

    // The same screen pixel is converted before and after the move. Only the difference is
    // compared, so the camera's default size and viewport do not matter: moving the camera up 2.5
    // units must move the point by 2.5, which a conversion cached before the move would miss.
    Vector2 before = mainCam->ScreenToWorldPoint({500, 1000, 0}).xy();
    tagged->transform.SetPosition({0, 2.5f, -10});
    Vector2 after = mainCam->ScreenToWorldPoint({500, 1000, 0}).xy();
    EXPECT_NEAR(after.y - before.y, 2.5f, 1e-5f);
    // Destroying takes effect within the call, so the very next lookup must already fall back to
    // the other camera. mainCam is not used after this.
    Scene::Get().DestroyImmediate(tagged);
    EXPECT_EQ(Camera::main(), first);
}

TEST_F(CameraTest, SpriteBoundsIncludeScaleAndRotation) {
    GameObject* o = Scene::Get().CreateObject("piece");
    o->transform.SetPosition({1, 2});
    o->transform.SetLocalScale({2, 1, 1});
    auto* sr = o->AddComponent<SpriteRenderer>();
    // A 1 x 3 sprite scaled by 2 along x covers 2 x 3 units. Extents are half sizes, hence 1 and
    // 1.5.
    sr->sprite = Sprite::Solid({1, 3});
    Bounds b = sr->bounds();
    EXPECT_NEAR(b.extents.x, 1, 1e-5f);
    EXPECT_NEAR(b.extents.y, 1.5f, 1e-5f);
    // The bounds are an axis-aligned box, so a quarter turn swaps the extents to 1.5 and 1 while
    // the centre stays on the object's position. The tolerance for the extents is wider here
    // because the rotation adds rounding of its own.
    o->transform.SetLocalRotation(90);
    b = sr->bounds();
    EXPECT_NEAR(b.extents.x, 1.5f, 1e-4f);
    EXPECT_NEAR(b.extents.y, 1, 1e-4f);
    EXPECT_NEAR(b.center.x, 1, 1e-5f);
    EXPECT_NEAR(b.center.y, 2, 1e-5f);
}

// ---------------------------------------------------------------- canvas scaler

using CanvasTest = SceneTest;

TEST_F(CanvasTest, ScaleFactorKeepsTheWholeReferenceAreaVisible) {
    auto* canvas = Scene::Get().CreateObject("canvas")->AddComponent<Canvas>();
    // The factor is the smaller of width / 1080 and height / 2640. For 1080 x 1920 that is min(1,
    // 0.727) = 0.727, and for 1242 x 2688 it is min(1.15, 1.018) = 1.018. Taking the larger one
    // would push part of the reference area off the screen.
    struct Case {
        int w, h;
        float factor;
    } cases[] = {
        {1080, 2640, 1},
        {540, 1320, 0.5f},
        {1080, 1920, 1920.0f / 2640},
        {720, 2640, 720.0f / 1080},
        {2160, 2640, 1},
        {1242, 2688, 2688.0f / 2640},
        {405, 990, 0.375f},
        {2640, 1080, 1080.0f / 2640},
    };
    for (const Case& c : cases) {
        Screen::SetSize(c.w, c.h);
        std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
        EXPECT_NEAR(canvas->scaleFactor(), c.factor, 1e-5f) << what;
        // "Expand": the canvas is at least the reference size both ways and
        // exactly it in one.
        RectTransform::LayoutAll();
        // This size is in canvas units, screen pixels divided by the factor: 1080 x 1920 becomes
        // 1485 x 2640, wider than the reference and exactly as high. It is read after the layout
        // pass, which has to run again for each new screen size.
        Vector2 size = canvas->GetComponent<RectTransform>()->size();
        EXPECT_GE(size.x, 1080 - 1e-2f) << what;
        EXPECT_GE(size.y, 2640 - 1e-2f) << what;
        EXPECT_TRUE(std::abs(size.x - 1080) < 1e-2f || std::abs(size.y - 2640) < 1e-2f) << what;
        // In pixels the canvas still covers the whole screen, whatever the factor is.
        ExpectRect(canvas->GetComponent<RectTransform>()->ScreenRect(), {0, 0, float(c.w), float(c.h)}, what);
    }
}

TEST_F(CanvasTest, AllListsBackdropsFirstThenBySortingOrder) {
    auto make = [](const char* name, int order, bool behind) {
        auto* c = Scene::Get().CreateObject(name)->AddComponent<Canvas>();
        // Both keys are set so that they can disagree: the backdrop gets the highest order, 50,
        // and must still come first.
        c->sortingOrder = order;
        c->drawBehindWorld = behind;
        return c;
    };
    // The canvases are created out of drawing order, so a list in creation order would fail. The
    // two with order 0 must keep the order they were created in, which calls for a stable sort.
    Canvas* front = make("front", 10, false);
    Canvas* middle = make("middle", 0, false);
    Canvas* back = make("back", 50, true);
    Canvas* middle2 = make("middle2", 0, false);
    EXPECT_EQ(Canvas::All(), (std::vector<Canvas*>{back, middle, middle2, front}));
}

// ---------------------------------------------------------------- layout

class LayoutTest : public SceneTest {
protected:
    // The base SetUp has to run first because it clears the scene and sets another screen size. At
    // 1080 x 2640 the scale factor is 1, so canvas units equal pixels and the expected rectangles
    // can be worked out directly.
    void SetUp() override {
        SceneTest::SetUp();
        Screen::SetSize(1080, 2640);
        canvas = Scene::Get().CreateObject("canvas");
        canvas->AddComponent<Canvas>();
        panel = Scene::Get().CreateObject("panel", canvas);
        // The insets go left, bottom, right, top: the right edge is 1080 - 30 = 1050 and the top
        // edge 2640 - 40 = 2600.
        panel->AddComponent<RectTransform>()->Stretch(10, 20, 30, 40);
    }
    // Sets up a rectangle but does not lay it out, so callers run LayoutAll before they read
    // ScreenRect. Where the anchors coincide on an axis, size is the plain size. Where they span
    // the parent, it is added to that span, so a negative value makes the child smaller.
    RectTransform* Child(GameObject* parent, Vector2 amin, Vector2 amax, Vector2 pivot, Vector2 pos,
                         Vector2 size) {
        auto* rt = Scene::Get().CreateObject("child", parent)->AddComponent<RectTransform>();
        rt->SetAnchors(amin, amax);
        rt->pivot = pivot;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return rt;
    }
    GameObject* canvas = nullptr;
    GameObject* panel = nullptr;
};

TEST_F(LayoutTest, StretchWithInsetsAndAnchorPivotCombinations) {
    // The panel covers x 10..1050, y 20..2600.
    RectTransform::LayoutAll();
    ExpectRect(panel->GetComponent<RectTransform>()->ScreenRect(), {10, 20, 1040, 2580}, "stretched panel");

    // The anchor point plus pos places the pivot, and the size extends from there. Top right: the
    // panel corner (1050, 2600) plus (-5, -5) is (1045, 2595), and taking off 100 x 50 leaves
    // (945, 2545). Horizontal band: the width is 1040 - 100 = 940 around the panel's centre at
    // 530, so x is 60, and y is 20 + 2580 / 2 + 10 = 1320.
    struct Case {
        const char* name;
        Vector2 amin, amax, pivot, pos, size;
        Rect screen;
    } cases[] = {
        {"centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, -50}, {200, 100}, {530, 1210, 200, 100}},
        {"bottom left corner", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 50}, {10, 20, 100, 50}},
        {"top right, pivot top right", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {100, 50}, {945, 2545, 100, 50}},
        {"top right anchor, centre pivot",
         {1, 1},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {100, 50},
         {1000, 2575, 100, 50}},
        {"horizontal band", {0, 0.5f}, {1, 0.5f}, {0.5f, 0}, {0, 10}, {-100, 80}, {60, 1320, 940, 80}},
        {"left column, pivot left", {0, 0}, {0, 1}, {0, 0.5f}, {20, 0}, {300, -200}, {30, 120, 300, 2380}},
    };
    for (const Case& c : cases) {
        // Children from earlier rows stay under the panel, which is harmless because siblings do
        // not influence each other's rectangles.
        RectTransform* rt = Child(panel, c.amin, c.amax, c.pivot, c.pos, c.size);
        RectTransform::LayoutAll();
        ExpectRect(rt->ScreenRect(), c.screen, c.name);
    }
}

TEST_F(LayoutTest, NestedRectsFollowTheScreenScaleAndAnchoredMoves) {
    // The box spans 845..1045 by 2495..2595. The inner one stretches over it and is 20 smaller
    // each way about the centre, which leaves a margin of 10 on every side: (855, 2505), 180 x 80.
    RectTransform* box = Child(panel, {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {200, 100});
    RectTransform* inner = Child(&box->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20});
    RectTransform::LayoutAll();
    ExpectRect(inner->ScreenRect(), {855, 2505, 180, 80}, "full size");

    Screen::SetSize(540, 1320);  // same aspect, half the pixels
    RectTransform::LayoutAll();
    ExpectRect(inner->ScreenRect(), {427.5f, 1252.5f, 90, 40}, "half size");

    // At a scale factor of 0.5 those 100 units are 50 pixels, so x goes from 427.5 to 377.5. The
    // inner rectangle itself is not touched and must follow its parent.
    box->anchoredPosition = {-105, -5};  // 100 canvas units further left
    RectTransform::LayoutAll();
    ExpectRect(inner->ScreenRect(), {377.5f, 1252.5f, 90, 40}, "moved");
}

TEST_F(LayoutTest, SetScreenPositionPutsThePivotThereAndLayoutKeepsIt) {
    RectTransform* rt = Child(panel, {1, 0}, {1, 0}, {0, 1}, {0, 0}, {100, 100});
    // The position has to be stored as an anchored position. If only the transform moved, the next
    // layout pass would put the rectangle back at its anchor. The pivot is the top left corner, so
    // the rectangle hangs below y 700 and starts at 600.
    rt->SetScreenPosition({400, 700});
    RectTransform::LayoutAll();
    ExpectRect(rt->ScreenRect(), {400, 600, 100, 100}, "after layout");
    // The anchor is the panel's bottom right corner, (1050, 20), and the stored value is the
    // offset from it.
    ExpectNear(rt->anchoredPosition, {400 - 1050, 700 - 20}, "anchored position");
}

TEST_F(LayoutTest, ScaledParentsScaleTheScreenRect) {
    RectTransform* rt = Child(panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
    panel->transform.SetLocalScale({0.5f, 0.5f, 1});
    RectTransform::LayoutAll();
    // The panel's pivot (its centre, 530,1310) stays put; the child shrinks about it.
    ExpectRect(rt->ScreenRect(), {480, 1285, 100, 50}, "half scale");
}

// A pass after one kind of change must leave every object where a full pass
// from scratch puts it (the pass skips what did not change). A change of
// screen size forces the full pass.
TEST_F(LayoutTest, EveryKindOfChangeLandsWhereAFullPassPutsIt) {
    // Box, band and dot form a chain, so a change to the box has to reach two levels further down
    // even though nothing was set on those rectangles.
    RectTransform* box = Child(panel, {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {200, 100});
    RectTransform* band = Child(&box->gameObject(), {0, 0}, {1, 0.5f}, {0.5f, 0}, {0, 4}, {-20, 0});
    RectTransform* dot = Child(&band->gameObject(), {1, 1}, {1, 1}, {1, 1}, {-2, -2}, {10, 10});
    GameObject* holder = Scene::Get().CreateObject("holder");  // no rectangle of its own
    RectTransform* loose = Child(holder, {0, 0}, {0, 0}, {0, 0}, {30, 40}, {10, 10});
    // The changes are not undone between rows: each one is applied on top of those before it, so
    // reordering the rows changes what they test.
    struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"anchored position of a leaf",
         [&] {
             dot->anchoredPosition = {-12, -3};
         }},
        {"size of a parent",
         [&] {
             box->sizeDelta = {300, 160};
         }},
        {"anchors of a middle rectangle",
         [&] {
             band->SetAnchors({0, 0.25f}, {1, 0.75f});
         }},
        {"pivot",
         [&] {
             box->pivot = {0, 0};
         }},
        {"a holder without a rectangle moved under the panel",
         [&] { holder->SetParent(&band->gameObject()); }},
        {"a laid-out position moved by hand",
         [&] {
             // The anchors and sizes are unchanged here, so a pass that watches only those would
             // skip the band and leave the hand-set position in place.
             band->transform().SetLocalPosition({7, 7, 0});
         }},
        {"a new rectangle",
         [&] {
             // No pointer to this rectangle is kept; positions() finds it among the box's
             // children.
             Child(&box->gameObject(), {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 9}, {5, 5});
         }},
        {"the canvas's reference size",
         [&] {
             // The screen stays the same while the scale factor goes from 1 to 1080 / 720 = 1.5,
             // so watching the screen size alone would not notice this.
             canvas->GetComponent<Canvas>()->referenceResolution = {720, 1760};
         }},
    };
    auto positions = [&] {
        std::vector<Vector3> out;
        for (RectTransform* rt : {box, band, dot, loose}) out.push_back(rt->transform().position());
        for (GameObject* child : box->gameObject().children()) out.push_back(child->transform.position());
        return out;
    };
    RectTransform::LayoutAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        RectTransform::LayoutAll();
        std::vector<Vector3> after = positions();
        // The pass in between is what makes the next one a full pass: without it the size would be
        // back at 1080 x 2640 before any layout saw a difference. The comparison needs the
        // original size again, as positions depend on it.
        Screen::SetSize(540, 1320);
        RectTransform::LayoutAll();
        Screen::SetSize(1080, 2640);
        RectTransform::LayoutAll();
        EXPECT_EQ(after, positions());
    }
}

// ---------------------------------------------------------------- application

TEST(ApplicationTest, LanguageFromPosixLocale) {
    // The language is the part before the region, encoding or modifier. Chinese needs the region
    // to pick the script: TW and HK give Hant, CN and SG give Hans. Norwegian nb is reported as
    // no, and names without a language in them, such as C, the empty string or 12_34, fall back to
    // English.
    struct Case {
        const char* locale;
        const char* code;
    } cases[] = {
        {"ja_JP.UTF-8", "ja"},
        {"zh_CN.UTF-8", "zh-Hans"},
        {"zh_TW.UTF-8", "zh-Hant"},
        {"zh_HK", "zh-Hant"},
        {"zh_SG.UTF-8", "zh-Hans"},
        {"pt_BR.UTF-8", "pt"},
        {"th_TH", "th"},
        {"nb_NO.UTF-8", "no"},
        {"de_DE@euro", "de"},
        {"C", "en"},
        {"POSIX", "en"},
        {"", "en"},
        {"C.UTF-8", "en"},
        {"12_34", "en"},
    };
    for (const Case& c : cases) EXPECT_EQ(Application::LanguageFromLocale(c.locale), c.code) << c.locale;
}

TEST(ApplicationTest, SystemLanguagePrefersLcAllOverLang) {
    const char* savedAll = std::getenv("LC_ALL");
    const char* savedMsg = std::getenv("LC_MESSAGES");
    const char* savedLang = std::getenv("LANG");
    // The values are copied before the environment changes, since setenv and unsetenv may
    // invalidate what getenv returned. Afterwards the old pointers are only tested for null.
    std::string all = savedAll ? savedAll : "", msg = savedMsg ? savedMsg : "",
                lang = savedLang ? savedLang : "";
    // Cleared so that LANG is what remains once LC_ALL is removed below.
    unsetenv("LC_MESSAGES");
    setenv("LANG", "fr_FR.UTF-8", 1);
    setenv("LC_ALL", "ko_KR.UTF-8", 1);
    EXPECT_EQ(Application::systemLanguage(), "ko");
    unsetenv("LC_ALL");
    EXPECT_EQ(Application::systemLanguage(), "fr");
    // A variable that was unset is unset again instead of being left as an empty string, which is
    // a different state.
    auto restore = [](const char* name, const char* saved, const std::string& v) {
        if (saved)
            setenv(name, v.c_str(), 1);
        else
            unsetenv(name);
    };
    restore("LC_ALL", savedAll, all);
    restore("LC_MESSAGES", savedMsg, msg);
    restore("LANG", savedLang, lang);
}

TEST(ApplicationTest, OpenUrlLogsTheAddressWithoutADisplay) {
    // Empties the log first, so that the count of one below covers only the call under test.
    Debug::TakeLines();
    Application::OpenURL("https://example.org/privacy-policy/");
    auto lines = Debug::TakeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "OpenURL: https://example.org/privacy-policy/");
}

}  // namespace
