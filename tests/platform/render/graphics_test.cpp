// Headless drawing (what a screenshot shows) and label shaping.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "platform/render/draw_list.h"
#include "platform/render/graphics.h"
#include "platform/render/render.h"
#include "platform/render/text_internal.h"
#include "platform/scene/log.h"
#include "platform/scene/scene.h"
#include "platform/ui/draw_pass.h"
#include "platform/ui/ui.h"

namespace {

constexpr int W = 540, H = 1320;  // half the reference: canvas scale 0.5, 132 pixels per world unit

struct Rgb {
    int r, g, b;
};
Rgb Of(Color c) {
    return {int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f), int(c.b * 255 + 0.5f)};
}

class Frame {
public:
    Frame() { EXPECT_TRUE(Graphics::ReadPixels(_rgba, _w, _h)); }
    // Screen pixel (origin bottom left).
    Rgb At(int x, int y) const {
        const uint8_t* p = &_rgba[(size_t(_h - 1 - y) * _w + x) * 4];
        return {p[0], p[1], p[2]};
    }
    bool Is(int x, int y, Color c, int tolerance = 24) const {
        Rgb a = At(x, y), b = Of(c);
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance;
    }
    int Count(Rect r, Color c, int tolerance = 24) const {
        int n = 0;
        for (int y = std::max(0, int(r.y)); y < std::min(_h, int(r.yMax())); ++y)
            for (int x = std::max(0, int(r.x)); x < std::min(_w, int(r.xMax())); ++x)
                n += Is(x, y, c, tolerance);
        return n;
    }
    int width() const { return _w; }

private:
    std::vector<uint8_t> _rgba;
    int _w = 0, _h = 0;
};

constexpr Color BG = Color::Hex(0x101010);
constexpr Color RED = Color::Hex(0xFF0000);
constexpr Color GREEN = Color::Hex(0x00FF00);
constexpr Color BLUE = Color::Hex(0x2040FF);
constexpr Color YELLOW = Color::Hex(0xFFFF00);

const char* kSquareSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'><rect width='100' height='100' "
    "fill='#ffffff'/></svg>";
const char* kCircleSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'><circle cx='50' cy='50' r='50' "
    "fill='#ff0000'/></svg>";

class HeadlessDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        Scene::Get().Clear();
        DrawPass::Install();
        ASSERT_TRUE(Graphics::Init(true, W, H));
        GameObject* cam = Scene::Get().CreateObject("cam");
        cam->tag = "MainCamera";
        cam->transform.SetPosition({0, 0, -10});
        camera = cam->AddComponent<Camera>();
        camera->orthographicSize = 5;
        camera->backgroundColor = BG;
        canvas = Scene::Get().CreateObject("canvas");
        canvas->AddComponent<Canvas>();
    }
    void TearDown() override {
        Scene::Get().Clear();
        Text::SetDefaultLocale("en");
        Graphics::Shutdown();
        Screen::SetSize(1080, 2640);
    }

    SpriteRenderer* Piece(const char* name, Sprite sprite, Vector2 at, Color color, int order = 0) {
        GameObject* o = Scene::Get().CreateObject(name);
        o->transform.SetPosition(Vector3(at));
        auto* sr = o->AddComponent<SpriteRenderer>();
        sr->sprite = sprite;
        sr->color = color;
        sr->sortingOrder = order;
        return sr;
    }
    // A label on the canvas with its box centred at (0, y) canvas units from the middle.
    Text* Label(const char* name, const std::string& s, float y, Color color, const char* locale = "") {
        GameObject* o = Scene::Get().CreateObject(name, canvas);
        auto* t = o->AddComponent<Text>();
        t->text = s;
        t->fontSize = 96;
        t->color = color;
        t->locale = locale;
        auto* rt = o->GetComponent<RectTransform>();
        rt->anchoredPosition = {0, y};
        rt->sizeDelta = {900, 160};
        return t;
    }
    static Rect ScreenRect(const Component* c) { return c->GetComponent<RectTransform>()->ScreenRect(); }
    // Bytes of the frame on screen that differ from a full redraw of the same scene.
    static size_t BytesOffAFullRedraw() {
        std::vector<uint8_t> kept, full;
        int w = 0, h = 0;
        EXPECT_TRUE(Graphics::ReadPixels(kept, w, h));
        Graphics::Invalidate();
        Graphics::Render();
        EXPECT_TRUE(Graphics::ReadPixels(full, w, h));
        size_t differing = 0;
        for (size_t k = 0; k < full.size() && k < kept.size(); ++k)
            differing += std::abs(int(full[k]) - int(kept[k])) > 2;
        return differing;
    }

    Camera* camera = nullptr;
    GameObject* canvas = nullptr;
};

TEST_F(HeadlessDrawTest, OnlyChangesAreRedrawnAndThePictureMatchesAFullRedraw) {
    SpriteRenderer* a = Piece("a", Sprite::FromSvg("test-circle", kCircleSvg, {1, 1}), {-1, 0}, RED);
    SpriteRenderer* b = Piece("b", Sprite::FromSvg("test-square", kSquareSvg, {1, 1}), {1, 2}, GREEN, 1);
    Text* label = Label("label", "Score 1", -600, YELLOW);
    Graphics::Render();
    EXPECT_TRUE(Graphics::lastFrameStats().full);

    Graphics::Render();
    EXPECT_EQ(Graphics::lastFrameStats().drawnPixels, 0) << "nothing moved";
    EXPECT_FALSE(Graphics::lastFrameStats().presented);

    // A turned piece moves under another, a label changes, a piece goes away:
    // each frame redraws a part only, and the result is what a full redraw gives.
    struct Step {
        std::function<void()> change;
    };
    const Step steps[] = {
        {[&] {
            a->transform().SetPosition({0.6f, 1.6f});
        }},
        {[&] { a->transform().SetLocalRotation(33); }},
        {[&] { label->text = "Score 12"; }},
        {[&] { b->gameObject().SetActive(false); }},
        {[&] { a->color = BLUE; }},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        steps[i].change();
        Graphics::Render();
        Graphics::FrameStats stats = Graphics::lastFrameStats();
        EXPECT_GT(stats.drawnPixels, 0);
        EXPECT_LT(stats.drawnPixels, (long long)W * H / 4) << "only the changed boxes";
        EXPECT_EQ(BytesOffAFullRedraw(), 0u);
    }
}

TEST_F(HeadlessDrawTest, ManySmallChangesFarApartRedrawOnlyTheirBoxes) {
    // Twenty small dots in rows at the top and the foot of the screen, too far
    // apart to join: one box around them all would redraw the screen between.
    Sprite dot = Sprite::FromSvg("test-dot", kCircleSvg, {0.2f, 0.2f});
    std::vector<SpriteRenderer*> dots;
    const float rows[] = {4.5f, 3.5f, -3.5f, -4.5f};
    for (int i = 0; i < 20; ++i)
        dots.push_back(Piece("dot", dot, {-1.6f + 0.8f * float(i % 5), rows[i / 5]}, RED));
    Graphics::Render();
    for (int frame = 0; frame < 3; ++frame) {
        for (SpriteRenderer* d : dots) d->color = frame % 2 ? RED : BLUE;
        Graphics::Render();
        long long boxes = 20LL * 30 * 30;  // 0.2 units at 132 px, with a margin
        EXPECT_LT(Graphics::lastFrameStats().drawnPixels, 3 * boxes);
        EXPECT_FALSE(Graphics::lastFrameStats().full);
    }
}

TEST_F(HeadlessDrawTest, APictureChangingSizeEveryFrameIsStretchedThenDrawnExactlyWhenItHolds) {
    SpriteRenderer* p = Piece("p", Sprite::FromSvg("test-pop", kCircleSvg, {1, 1}), {0, 0}, RED);
    p->transform().SetLocalRotation(20);
    Graphics::Render();
    Graphics::Render();
    for (int frame = 0; frame < 6; ++frame) {
        p->drawScale = 0.7f + 0.07f * float(frame);
        Graphics::Render();
        EXPECT_EQ(Graphics::lastFrameStats().copiesMade, 0) << "frame " << frame;
    }
    // The size holds: the next frame makes its copy and redraws it, and the
    // picture is then what a full redraw gives.
    Graphics::Render();
    EXPECT_EQ(Graphics::lastFrameStats().copiesMade, 1);
    EXPECT_GT(Graphics::lastFrameStats().drawnPixels, 0);
    EXPECT_EQ(BytesOffAFullRedraw(), 0u);
}

TEST_F(HeadlessDrawTest, PiecesTurningEveryFrameMakeNoCopiesUntilTheyRestAndTheCacheKeepsItsBound) {
    // Six large pieces turning to new angles every frame: after the first turn
    // they are drawn uncached, and the cache stays
    // within a screenful or twice what a frame draws.
    Sprite big = Sprite::FromSvg("test-big", kCircleSvg, {1.5f, 1.5f});
    std::vector<SpriteRenderer*> pieces;
    for (int i = 0; i < 6; ++i) pieces.push_back(Piece("p", big, {-1.5f + 0.6f * float(i), 0}, RED));
    const size_t copyBytes = 300 * 300 * 4;  // 1.5 units at 132 px, turned
    const size_t bound = std::max<size_t>(size_t(W) * H * 4, 2 * pieces.size() * copyBytes);
    for (int frame = 0; frame < 40; ++frame) {
        for (size_t i = 0; i < pieces.size(); ++i)
            pieces[i]->transform().SetLocalRotation(float(frame * 7) + float(i));
        Graphics::Render();
        if (frame > 0) {
            EXPECT_EQ(Graphics::lastFrameStats().copiesMade, 0) << "frame " << frame;
        }
        EXPECT_LE(DrawLists::cacheBytes(), bound) << "frame " << frame;
    }
    // At rest: within a few frames their exact copies are made and drawn, the
    // picture is then what a full redraw gives, and what is on screen stays cached.
    int made = 0;
    for (int frame = 0; frame < 10; ++frame) {
        Graphics::Render();
        made += Graphics::lastFrameStats().copiesMade;
    }
    EXPECT_EQ(made, 6);
    EXPECT_EQ(BytesOffAFullRedraw(), 0u);
    pieces[0]->color = BLUE;
    Graphics::Render();
    EXPECT_EQ(Graphics::lastFrameStats().copiesMade, 0);
    EXPECT_EQ(BytesOffAFullRedraw(), 0u);
}

TEST_F(HeadlessDrawTest, APulseKeepsTheCopiesOfTheSizesItComesBackToAndDropsThemWhenItStops) {
    // A big picture pulsing through six sizes, each held two frames (so each
    // gets its copy): the six copies are more than the screenful the cache
    // keeps for what one frame draws, and least recently used alone would make
    // every one again each cycle.
    SpriteRenderer* p = Piece("p", Sprite::FromSvg("test-pulse", kCircleSvg, {3.6f, 3.6f}), {0, 0}, RED);
    const float sizes[] = {1.0f, 0.96f, 0.92f, 0.88f, 0.84f, 0.8f};
    auto cycle = [&] {
        int made = 0;
        for (float s : sizes)
            for (int hold = 0; hold < 2; ++hold) {
                p->drawScale = s;
                Graphics::Render();
                made += Graphics::lastFrameStats().copiesMade;
            }
        return made;
    };
    EXPECT_EQ(cycle(), 6);
    cycle();  // dropped and made again: now known to come back
    EXPECT_EQ(cycle(), 0) << "the sizes it comes back to stay cached";
    EXPECT_EQ(BytesOffAFullRedraw(), 0u);

    // Stopped at rest: after a few seconds the copies it no longer uses go.
    p->drawScale = 1;
    for (int frame = 0; frame < 200; ++frame) Graphics::Render();
    EXPECT_LE(DrawLists::cacheBytes(), size_t(W) * H * 4);
}

TEST_F(HeadlessDrawTest, AJiggleSmallerThanAPixelCostsNoRedrawAndLeavesTheExactPicture) {
    // A settling pile moves by hundredths of a pixel: such frames must not redraw.
    SpriteRenderer* p = Piece("p", Sprite::FromSvg("test-jiggle", kCircleSvg, {1, 1}), {0.3f, 0.2f}, RED);
    p->transform().SetLocalRotation(12);
    Graphics::Render();
    Graphics::Render();
    for (int frame = 0; frame < 4; ++frame) {
        p->transform().SetPosition({0.3f + 0.0005f * float(frame), 0.2f - 0.0005f * float(frame)});
        p->transform().SetLocalRotation(12 + 0.05f * float(frame));
        Graphics::Render();
        EXPECT_EQ(Graphics::lastFrameStats().drawnPixels, 0) << "frame " << frame;
    }
    EXPECT_EQ(BytesOffAFullRedraw(), 0u);
}

TEST_F(HeadlessDrawTest, SpriteAndLabelsInEveryScriptReachTheScreenshot) {
    // Sprite 1 x 1 world unit at (0, 2): 132 pixels centred on (270, 924).
    Piece("square", Sprite::FromSvg("test-square", kSquareSvg, {1, 1}), {0, 2}, RED);
    Text* latin = Label("latin", "Hello", -200, GREEN);
    Text* japanese = Label("japanese", "日本語のテキスト", -500, BLUE, "ja");
    Text* thai = Label("thai", "ภาษาไทย ที่นี่ 123", -800, YELLOW, "th");
    Graphics::Render();

    Frame f;
    EXPECT_TRUE(f.Is(270, 924, RED));
    EXPECT_TRUE(f.Is(270 + 60, 924 - 60, RED));
    EXPECT_TRUE(f.Is(270 + 70, 924, BG)) << "the square ends at 66 pixels from its centre";
    EXPECT_TRUE(f.Is(5, 5, BG));
    // Glyph pixels, in the label's colour, inside each label's box.
    EXPECT_GT(f.Count(ScreenRect(latin), GREEN), 300);
    EXPECT_GT(f.Count(ScreenRect(japanese), BLUE), 600);
    EXPECT_GT(f.Count(ScreenRect(thai), YELLOW), 600);
    EXPECT_EQ(f.Count(ScreenRect(latin), BLUE), 0);

    // A colour change shows on the next frame (labels are cached without their colour).
    latin->color = RED;
    Graphics::Render();
    Frame g;
    EXPECT_EQ(g.Count(ScreenRect(latin), GREEN), 0);
    EXPECT_GT(g.Count(ScreenRect(latin), RED), 300);

    auto path = std::filesystem::temp_directory_path() / "orchard_headless_draw.png";
    std::filesystem::remove(path);
    ASSERT_TRUE(Graphics::SavePng(path.string()));
    std::ifstream in(path, std::ios::binary);
    char magic[8] = {};
    in.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    EXPECT_GT(std::filesystem::file_size(path), 2000u);
    std::filesystem::remove(path);
}

TEST_F(HeadlessDrawTest, LayersDrawBackdropThenWorldThenOverlay) {
    GameObject* backdrop = Scene::Get().CreateObject("backdrop");
    backdrop->AddComponent<Canvas>()->drawBehindWorld = true;
    GameObject* wash = Scene::Get().CreateObject("wash", backdrop);
    wash->AddComponent<Image>()->color = BLUE;
    wash->GetComponent<RectTransform>()->Stretch();

    // Two overlapping pieces: the higher sorting order wins although made first.
    Piece("top", Sprite::Solid({1, 1}), {0, 0}, RED, 2);
    Piece("under", Sprite::Solid({1, 1}), {0.5f, 0}, GREEN, 1);
    // An overlay image over the right part of the red piece.
    GameObject* cover = Scene::Get().CreateObject("cover", canvas);
    cover->AddComponent<Image>()->color = YELLOW;
    auto* rt = cover->GetComponent<RectTransform>();
    rt->anchoredPosition = {100, 0};
    rt->sizeDelta = {40, 40};
    Graphics::Render();
    {
        Frame f;
        EXPECT_TRUE(f.Is(20, 20, BLUE)) << "the backdrop covers the camera's background";
        EXPECT_TRUE(f.Is(270 - 30, 660, RED));
        EXPECT_TRUE(f.Is(270 + 100, 660, GREEN));
        EXPECT_TRUE(f.Is(270 + 50, 660, YELLOW)) << "overlay over the world";
    }
    cover->AddComponent<CanvasGroup>()->alpha = 0;
    Piece("turned", Sprite::Solid({1, 1}), {-1.5f, 2}, RED)->transform().SetLocalRotation(45);
    Graphics::Render();
    Frame f;
    EXPECT_TRUE(f.Is(270 + 50, 660, RED)) << "a group at alpha 0 hides its graphics";
    // The turned square is a diamond: its centre is red, the corners of its
    // unturned box are not.
    EXPECT_TRUE(f.Is(270 - 198, 924, RED));
    EXPECT_TRUE(f.Is(270 - 198 - 60, 924 - 60, BLUE));
    EXPECT_TRUE(f.Is(270 - 198, 924 + 85, RED)) << "a corner of the diamond reaches 93 pixels up";
}

TEST_F(HeadlessDrawTest, RoundedPanelsWithOutlineAndMasks) {
    GameObject* panel = Scene::Get().CreateObject("panel", canvas);
    auto* img = panel->AddComponent<Image>();
    img->color = Color::White();
    img->cornerRadius = 80;  // 40 pixels at this screen's scale
    img->outlineColor = RED;
    img->outlineWidth = 12;                                        // 6 pixels
    panel->GetComponent<RectTransform>()->sizeDelta = {400, 300};  // 200 x 150 pixels centred on (270, 660)

    GameObject* viewport = Scene::Get().CreateObject("viewport", canvas);
    viewport->AddComponent<RectMask2D>();
    auto* vrt = viewport->AddComponent<RectTransform>();
    vrt->anchoredPosition = {0, 600};
    vrt->sizeDelta = {200, 200};  // 100 x 100 pixels centred on (270, 960)
    GameObject* row = Scene::Get().CreateObject("row", viewport);
    row->AddComponent<Image>()->color = GREEN;
    row->GetComponent<RectTransform>()->sizeDelta = {600, 100};  // wider than its viewport
    Graphics::Render();

    Frame f;
    EXPECT_TRUE(f.Is(270, 660, Color::White()));
    EXPECT_TRUE(f.Is(170 + 2, 585 + 2, BG)) << "cut corner";
    EXPECT_TRUE(f.Is(170 + 3, 660, RED)) << "outline inside the left edge";
    EXPECT_TRUE(f.Is(170 + 10, 660, Color::White()));
    EXPECT_TRUE(f.Is(270, 585 + 2, RED)) << "outline along the bottom";
    EXPECT_TRUE(f.Is(270 + 45, 960, GREEN));
    EXPECT_TRUE(f.Is(270 + 55, 960, BG)) << "clipped by the mask";
}

TEST_F(HeadlessDrawTest, VectorSpritesAreRasterisedAtTheSizeTheyAreDrawn) {
    SpriteRenderer* sr =
        Piece("circle", Sprite::FromSvg("test-circle", kCircleSvg, {0.1f, 0.1f}), {0, 0}, Color::White());
    Graphics::Render();                          // about 13 pixels across
    sr->transform().SetLocalScale({30, 30, 1});  // 396 pixels across
    Graphics::Render();
    Frame f;
    // Along the middle row the edge goes from background to red within a
    // couple of pixels; a 13-pixel image blown up would smear it over ~30.
    int blended = 0;
    for (int x = 60; x < 100; ++x)
        if (!f.Is(x, 660, BG, 8) && !f.Is(x, 660, RED, 8)) ++blended;
    EXPECT_LE(blended, 2);
    EXPECT_TRUE(f.Is(65, 660, BG));
    EXPECT_TRUE(f.Is(80, 660, RED)) << "the circle's left edge is at x = 72";
}

TEST_F(HeadlessDrawTest, VectorSpritesStretchToTheShapeTheyAreDrawnAt) {
    // The red circle's extent along the row and the column through its centre
    // (0, 0) world, at 132 pixels per unit.
    auto extent = [](Color c) {
        Graphics::Render();
        Frame f;
        return std::make_pair(f.Count({0, 660, float(W), 1}, c), f.Count({270, 0, 1, float(H)}, c));
    };
    SpriteRenderer* sr =
        Piece("circle", Sprite::FromSvg("test-circle", kCircleSvg, {1, 1}), {0, 0}, Color::White());
    struct Case {
        const char* what;
        Vector3 scale;
        int width, height;
    } cases[] = {
        {"squashed to half its width", {0.5f, 1, 1}, 66, 132},
        // The texture made for the squashed shape must not be reused.
        {"back to round", {1, 1, 1}, 132, 132},
        {"flattened", {1, 0.25f, 1}, 132, 33},
    };
    for (const Case& c : cases) {
        sr->transform().SetLocalScale(c.scale);
        auto [w, h] = extent(RED);
        EXPECT_NEAR(w, c.width, 3) << c.what;
        EXPECT_NEAR(h, c.height, 3) << c.what;
    }
    // A sprite sized unlike its document fills that size, as a raster image does.
    sr->sprite = Sprite::FromSvg("test-circle-wide", kCircleSvg, {2, 1});
    sr->transform().SetLocalScale({1, 1, 1});
    auto [w, h] = extent(RED);
    EXPECT_NEAR(w, 264, 3);
    EXPECT_NEAR(h, 132, 3);
}

// World labels drawn by the label engine: the fill over its rim, centred in
// the sprite's box, at the size shown.
TEST_F(HeadlessDrawTest, TextSpritesDrawTheirFillOverTheRimAtTheSizeShown) {
    TextArt art{.text = "+10", .fill = GREEN, .rim = BLUE, .rimWidth = 0.05f};
    SpriteRenderer* sr =
        Piece("points", Sprite::FromText("test-points", art, {2, 1}), {0, 0}, Color::White());
    int fillAtOne = 0;
    for (float scale : {1.0f, 3.0f}) {
        SCOPED_TRACE(scale);
        sr->transform().SetLocalScale({scale, scale, 1});
        Graphics::Render();
        Frame f;
        float w = 264 * scale, h = 132 * scale;  // the sprite's box around (270, 660)
        Rect box{270 - w / 2, 660 - h / 2, w, h};
        int fill = f.Count(box, GREEN, 40), rim = f.Count(box, BLUE, 40);
        EXPECT_GT(fill, int(w * h * 0.1f)) << "the glyphs";
        EXPECT_GT(rim, fill / 8) << "a rim around them";
        EXPECT_EQ(f.Count({0, 0, float(W), float(H)}, GREEN, 40), fill) << "nothing beyond the box";
        if (scale == 1)
            fillAtOne = fill;
        else
            EXPECT_NEAR(fill, fillAtOne * 9, fillAtOne * 2);
        // Ink from the left and right ends of the box: the text is centred.
        int left = 0, right = 0;
        while (left < int(w) && f.Count({box.x + left, box.y, 1, h}, BG, 8) == int(h)) ++left;
        while (right < int(w) && f.Count({box.xMax() - 1 - right, box.y, 1, h}, BG, 8) == int(h)) ++right;
        EXPECT_NEAR(left, right, 3 * scale);
    }
}

TEST_F(HeadlessDrawTest, LabelsThatDoNotFitTheirBoxAreReportedOnce) {
    Label("fits", "Score", 300, Color::White());
    Text* wide = Label("wide", "Spielanleitung", 0, Color::White());
    wide->GetComponent<RectTransform>()->sizeDelta = {560, 100};  // fits only when shrunk
    Text* tall = Label("tall", "one two three four five six seven", -300, Color::White());
    tall->GetComponent<RectTransform>()->sizeDelta = {300, 80};
    Debug::TakeLines();
    Graphics::Render();
    ASSERT_EQ(Text::UnfitLabels().size(), 1u);
    const Text::Unfit& l = Text::UnfitLabels()[0];
    EXPECT_EQ(l.object, "canvas/tall");
    EXPECT_TRUE(l.overflows);
    Graphics::Render();
    int warnings = 0;
    for (const std::string& line : Debug::TakeLines())
        warnings += line.find("canvas/tall does not fit") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    tall->text = "one";
    Graphics::Render();
    EXPECT_TRUE(Text::UnfitLabels().empty());
}

TEST_F(HeadlessDrawTest, DefaultLocalePicksTheFaceOfLabelsWithoutTheirOwn) {
    // The same Han text drawn with the Japanese and the Simplified Chinese
    // faces differs in glyph shapes; a label's own locale wins over the default.
    Text* label = Label("han", "直角 骨 述", 0, Color::White());
    auto pixels = [&] {
        Graphics::Render();
        std::vector<uint8_t> rgba;
        int w, h;
        Graphics::ReadPixels(rgba, w, h);
        return rgba;
    };
    Text::SetDefaultLocale("ja");
    auto ja = pixels();
    Text::SetDefaultLocale("zh-Hans");
    auto sc = pixels();
    EXPECT_NE(ja, sc);
    label->locale = "ja";
    EXPECT_EQ(pixels(), ja);
}

// ---------------------------------------------------------------- shaping

int InkTop(const TextImage& im) {
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
            if (im.fill[size_t(y) * im.width + x] > 128) return y;
    return -1;
}

TEST(TextEngineTest, EveryScriptFindsItsGlyphs) {
    ASSERT_TRUE(TextEngine::Available());
    struct Case {
        const char* locale;
        const char* text;
        std::vector<std::string> faces;
    } cases[] = {
        {"en", "Score 1234", {"NotoSans-Regular.ttf"}},
        {"ru", "Счёт", {"NotoSans-Regular.ttf"}},
        {"vi", "Tiếng Việt", {"NotoSans-Regular.ttf"}},
        {"ja", "スコア 1234", {"NotoSansCJK-Regular.ttc"}},
        {"ko", "점수", {"NotoSansCJK-Regular.ttc"}},
        {"zh-Hant", "繁體中文", {"NotoSansCJK-Regular.ttc"}},
        // Noto Sans Thai has no digits: they come from Noto Sans.
        {"th", "คะแนน 1234", {"NotoSansThai-Regular.ttf", "NotoSans-Regular.ttf"}},
        // Labels in one language show names in others (the language list).
        {"en",
         "English 日本語 ไทย",
         {"NotoSans-Regular.ttf", "NotoSansCJK-Regular.ttc", "NotoSansThai-Regular.ttf"}},
    };
    for (const Case& c : cases) {
        TextRequest r;
        r.text = c.text;
        r.locale = c.locale;
        r.pixelSize = 40;
        TextImage im = TextEngine::Render(r);
        EXPECT_EQ(im.missingGlyphs, 0) << c.text;
        EXPECT_EQ(im.faces, c.faces) << c.text;
        EXPECT_GT(InkTop(im), -1) << c.text;
    }
}

TEST(TextEngineTest, ThaiMarksAreStackedWithTheThaiScriptSet) {
    // Shaped as Thai, the tone mark of "น้ำ" sits above the vowel's circle;
    // shaped as Latin, both land in the same spot and the word is shorter.
    TextRequest r;
    r.text = "น้ำ";
    r.pixelSize = 96;
    int thai = InkTop(TextEngine::Render(r));
    r.shapeScripts = false;
    int latin = InkTop(TextEngine::Render(r));
    EXPECT_GT(latin - thai, 8) << "ink top: Thai " << thai << ", Latin " << latin;

    // Over an upper vowel the mark must still fit in the line box.
    r.text = "ที่";
    r.shapeScripts = true;
    EXPECT_GT(InkTop(TextEngine::Render(r)), 0);
}

TEST(TextEngineTest, WrapsInTheBoxAndShrinksToFit) {
    TextRequest r;
    r.pixelSize = 48;
    r.boxWidth = 400;
    r.text = "The quick brown fox jumps over the lazy dog again and again";
    TextImage wrapped = TextEngine::Render(r);
    EXPECT_GT(wrapped.lineCount, 2);
    EXPECT_LE(wrapped.width, 400);
    EXPECT_EQ(wrapped.pixelSize, 48);

    r.boxHeight = 150;
    TextImage shrunk = TextEngine::Render(r);
    EXPECT_LT(shrunk.pixelSize, 48);
    EXPECT_GE(shrunk.pixelSize, 24);
    EXPECT_LE(shrunk.height, 150);
    EXPECT_LE(shrunk.width, 400);

    r.wrap = false;
    TextImage oneLine = TextEngine::Render(r);
    EXPECT_EQ(oneLine.lineCount, 1);
    EXPECT_EQ(oneLine.pixelSize, 24) << "shrinks no further than half";

    // A long word shrinks rather than being cut in two; a word too long even
    // at half size is cut at the largest size that fits the box.
    TextRequest word;
    word.text = "Spielanleitung";
    word.pixelSize = 84;
    word.boxWidth = 480, word.boxHeight = 120;
    TextImage whole = TextEngine::Render(word);
    EXPECT_EQ(whole.lineCount, 1);
    EXPECT_EQ(whole.splitWords, 0);
    EXPECT_LT(whole.pixelSize, 84);
    EXPECT_GT(whole.pixelSize, 60) << "the largest size that keeps the word whole";
    EXPECT_LE(whole.width, 480);
    word.text = "Weiterspielenweiterspielenweiterspielen";
    word.boxHeight = 400;
    TextImage cut = TextEngine::Render(word);
    EXPECT_GT(cut.splitWords, 0);
    EXPECT_LE(cut.width, 480);
    EXPECT_LE(cut.height, 400);
    EXPECT_GT(cut.pixelSize, 42) << "cut at the largest size that fits, not at the smallest";

    // Japanese and Thai have no spaces between words and still wrap.
    for (const char* s :
         {"これは長い日本語の文章です。折り返しが必要になります。", "ภาษาไทยเป็นภาษาที่ไม่มีการเว้นวรรคระหว่างคำ"}) {
        TextRequest t;
        t.text = s;
        t.pixelSize = 48;
        t.boxWidth = 400;
        TextImage im = TextEngine::Render(t);
        EXPECT_GT(im.lineCount, 1) << s;
        EXPECT_LE(im.width, 400) << s;
        EXPECT_EQ(im.pixelSize, 48) << s << ": lines between clusters are no cut words";
    }

    // Thai lines end between words (libthai's dictionary), never inside one.
    const std::vector<std::string> words = {"ผลไม้", "ชนิด", "เดียวกัน", "สอง", "ลูก",  "แตะ", "กัน",  "จะ",
                                            "รวม",  "เป็น", "ผลไม้",   "ที่",   "ใหญ่", "ขึ้น",  "หนึ่ง", "ลูก"};
    std::set<size_t> wordEnds;
    TextRequest thai;
    for (const std::string& w : words) wordEnds.insert((thai.text += w).size());
    thai.locale = "th";
    thai.pixelSize = 48;
    thai.boxWidth = 300;
    TextImage thaiLines = TextEngine::Render(thai);
    ASSERT_GT(thaiLines.lineCount, 2);
    size_t at = 0;
    for (const std::string& line : thaiLines.lines) {
        EXPECT_EQ(thai.text.compare(at, line.size(), line), 0);
        at += line.size();
        EXPECT_TRUE(wordEnds.count(at)) << "a line ends inside a word: " << line;
    }

    TextRequest lines;
    lines.text = "one\ntwo\n\nfour";
    lines.pixelSize = 30;
    EXPECT_EQ(TextEngine::Render(lines).lineCount, 4);
}

TEST(TextEngineTest, LocaleChoosesTheFirstFace) {
    struct Case {
        const char* locale;
        const char* face;
    } cases[] = {
        {"ja", "NotoSansCJK-Regular.ttc#0"},      {"ko", "NotoSansCJK-Regular.ttc#1"},
        {"zh-Hans", "NotoSansCJK-Regular.ttc#2"}, {"zh-Hant", "NotoSansCJK-Regular.ttc#3"},
        {"th", "NotoSansThai-Regular.ttf"},       {"en", "NotoSans-Regular.ttf"},
        {"tr", "NotoSans-Regular.ttf"},           {"", "NotoSans-Regular.ttf"},
    };
    for (const Case& c : cases) EXPECT_EQ(TextEngine::PrimaryFace(c.locale, false), c.face) << c.locale;
    EXPECT_EQ(TextEngine::PrimaryFace("en", true), "NotoSans-Bold.ttf");
}

TEST(TextEngineTest, BrokenUtf8DrawsWithoutCrashing) {
    TextRequest r;
    r.text = std::string("ok \xff\xfe bad \xe3\x81");
    r.pixelSize = 30;
    TextImage im = TextEngine::Render(r);
    EXPECT_GT(im.width, 10);
}

}  // namespace
