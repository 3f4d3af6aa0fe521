// Cost of drawing one frame headless (software renderer) with a scene shaped
// like a round: a full-screen backdrop, 60 vector pieces, a dozen labels and
// rounded buttons. Also the first-time cost of shaping labels in each script.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "median_reporter.h"

#include "platform/render/graphics.h"
#include "platform/render/render.h"
#include "platform/render/text_internal.h"
#include "platform/scene/scene.h"
#include "platform/ui/draw_pass.h"
#include "platform/ui/ui.h"

namespace {

// The fill repeats with i % 5, so 0 and 5 give the same SVG text. BuildRoundLikeScene relies on
// this, because it names its sprites by the same remainder.
std::string CircleSvg(int i) {
    static const char* fills[] = {"#e04848", "#f0a030", "#60b040", "#9050d0", "#30a0e0"};
    return std::string(
               "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'><circle cx='50' cy='50' "
               "r='48' fill='") +
           fills[i % 5] + "' stroke='#202020' stroke-width='3'/></svg>";
}

// Assumes an empty scene and an open renderer, which OpenScene provides. Nothing here is random,
// so each case and each size draws the same objects.
void BuildRoundLikeScene() {
    Scene& scene = Scene::Get();
    GameObject* cam = scene.CreateObject("cam");
    cam->tag = "MainCamera";
    cam->transform.SetPosition({0, 0, -10});
    cam->AddComponent<Camera>()->orthographicSize = 6;

    // Two canvases enclose the world: this one is drawn behind the pieces, while the labels and
    // buttons go on the front one.
    GameObject* back = scene.CreateObject("back");
    back->AddComponent<Canvas>()->drawBehindWorld = true;
    GameObject* wash = scene.CreateObject("wash", back);
    wash->AddComponent<Image>()->color = Color::Hex(0xF4E8D0);
    wash->GetComponent<RectTransform>()->Stretch();

    for (int i = 0; i < 60; ++i) {
        GameObject* p = scene.CreateObject("piece");
        // The integer division i / 8 picks the row and i % 8 the column. Piece 59 is in column 3
        // of row 7, at x = -0.35, y = 0.2.
        p->transform.SetPosition({-2.0f + float(i % 8) * 0.55f, -4.0f + float(i / 8) * 0.6f});
        p->transform.SetLocalRotation(float(i * 17));
        auto* sr = p->AddComponent<SpriteRenderer>();
        float size = 0.4f + 0.1f * float(i % 5);
        // Name, fill and size all depend on i % 5, so one name stands for one picture at one size:
        // 60 pieces share five sprites, from 0.4 to 0.8 wide.
        sr->sprite = Sprite::FromSvg("bench-piece-" + std::to_string(i % 5), CircleSvg(i), {size, size});
    }

    GameObject* front = scene.CreateObject("front");
    front->AddComponent<Canvas>();
    for (int i = 0; i < 12; ++i) {
        GameObject* label = scene.CreateObject("label", front);
        auto* t = label->AddComponent<Text>();
        t->text = i % 3 == 0 ? "Score 1234" : i % 3 == 1 ? "ベストスコア" : "คะแนนสูงสุด";
        // Must pick by the same i % 3 as the text above, so that each script is shaped under its
        // own locale.
        t->locale = i % 3 == 0 ? "en" : i % 3 == 1 ? "ja" : "th";
        t->fontSize = 60;
        auto* rt = label->GetComponent<RectTransform>();
        rt->anchoredPosition = {0, 1200.0f - float(i) * 120};
        rt->sizeDelta = {800, 100};
    }
    for (int i = 0; i < 4; ++i) {
        GameObject* b = scene.CreateObject("button", front);
        auto* img = b->AddComponent<Image>();
        img->color = Color::Hex(0x3070D0);
        img->cornerRadius = 40;
        img->outlineColor = Color::White();
        img->outlineWidth = 6;
        auto* rt = b->GetComponent<RectTransform>();
        // Centres at -390, -130, 130 and 390 keep the row symmetric; at 220 wide, neighbours are
        // 40 apart.
        rt->anchoredPosition = {-390.0f + float(i) * 260, -1150};
        rt->sizeDelta = {220, 160};
    }
}

// The scene drawn once, so textures exist as in a running game.
bool OpenScene(benchmark::State& state, int w, int h) {
    // Clears whatever an earlier case left, so object counts do not add up between runs.
    Scene::Get().Clear();
    DrawPass::Install();
    if (!Graphics::Init(true, w, h)) {
        // The scene is still empty here, so callers just return on false and skip CloseScene.
        state.SkipWithError("no headless renderer");
        return false;
    }
    BuildRoundLikeScene();
    // BM_BareSdlCalls needs this frame's draw list, and BM_StillFrame needs it as the picture to
    // compare with.
    Graphics::Render();
    return true;
}
void CloseScene() {
    Scene::Get().Clear();
    Graphics::Shutdown();
}

// Every command drawn again: the frame after a resize, or a frame where everything moved.
void BM_FullFrame(benchmark::State& state) {
    if (!OpenScene(state, int(state.range(0)), int(state.range(1)))) return;
    for (auto _ : state) {
        // Needed in each iteration: the scene does not change, so without it Render would find
        // nothing to draw.
        Graphics::Invalidate();
        Graphics::Render();
    }
    // Read before CloseScene shuts the renderer down; the values are those of the last frame, not
    // a mean.
    state.counters["commands"] = Graphics::lastFrameStats().commands;
    state.counters["copies_made"] = Graphics::lastFrameStats().copiesMade;
    CloseScene();
}

// The same draw list as the plain SDL calls (copies turned and scaled by SDL itself).
void BM_BareSdlCalls(benchmark::State& state) {
    if (!OpenScene(state, int(state.range(0)), int(state.range(1)))) return;
    for (auto _ : state) Graphics::DrawLastFrameBare();
    CloseScene();
}

// One piece falls: only its old and new boxes are drawn again.
void BM_OnePieceMoving(benchmark::State& state) {
    if (!OpenScene(state, int(state.range(0)), int(state.range(1)))) return;
    // All 60 pieces carry this name; one of them is enough, and the rest stay still.
    GameObject* piece = Scene::Get().Find("piece");
    float y = 0;
    for (auto _ : state) {
        y -= 0.05f;
        // A fall takes about 80 frames at 0.05 each, then starts again from 0. On that frame the
        // old and new boxes lie far apart.
        if (y < -4) y = 0;
        piece->transform.SetPosition({0, y});
        piece->transform.SetLocalRotation(y * 40);
        Graphics::Render();
    }
    // Share of the window redrawn in the last frame: 7128 pixels at 540 x 1320 (712800 in all)
    // would give 0.01.
    state.counters["drawn_share"] =
        double(Graphics::lastFrameStats().drawnPixels) / (double(state.range(0)) * double(state.range(1)));
    CloseScene();
}

// Nothing moved: the list is made and compared, nothing is drawn or presented.
void BM_StillFrame(benchmark::State& state) {
    if (!OpenScene(state, int(state.range(0)), int(state.range(1)))) return;
    for (auto _ : state) Graphics::Render();
    state.counters["presented"] = Graphics::lastFrameStats().presented;
    CloseScene();
}

// The sizes become part of the benchmark names, as in BM_FullFrame/540/1320, and main looks
// results up by them, so its list must change along with this one. The second size has four times
// the pixels of the first.
#define FRAME_SIZES ->Args({540, 1320})->Args({1080, 2640})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_FullFrame) FRAME_SIZES;
BENCHMARK(BM_BareSdlCalls) FRAME_SIZES;
BENCHMARK(BM_OnePieceMoving) FRAME_SIZES;
BENCHMARK(BM_StillFrame) FRAME_SIZES;

// Calls the text engine directly, with no scene built. Building the request and its string is
// inside the timed loop too.
void BM_ShapeLabelUncached(benchmark::State& state) {
    static const char* samples[][2] = {
        {"en", "Best score 12345"}, {"ja", "今日のベストスコア"}, {"th", "คะแนนสูงสุดวันนี้ 123"}};
    const char* locale = samples[state.range(0)][0];
    const char* text = samples[state.range(0)][1];
    int n = 0;
    for (auto _ : state) {
        TextRequest r;
        r.text = std::string(text) + std::to_string(n++);  // a new text every time, as a changing score
        r.locale = locale;
        r.pixelSize = 60;
        r.boxWidth = 800;
        r.boxHeight = 100;
        benchmark::DoNotOptimize(TextEngine::Render(r));
    }
    state.SetLabel(locale);
}
// The range indexes samples, so its upper end must stay at the last row.
BENCHMARK(BM_ShapeLabelUncached)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows; anything left over, such as a mistyped flag, ends the
    // run before measuring.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nSoftware-rendered frame of a round-like scene (ms per frame)\n");
    std::printf("%-10s %8s %9s %7s %12s %8s\n", "size", "full", "bare SDL", "ratio", "one moving", "still");
    for (const char* size : {"540/1320", "1080/2640"}) {
        // Gives -1 for a case that did not run, for example one left out by a filter, so the table
        // still prints.
        auto t = [&](const char* bench) {
            auto it = reporter.times.find(std::string(bench) + "/" + size);
            return it == reporter.times.end() ? -1.0 : it->second;
        };
        double full = t("BM_FullFrame"), bare = t("BM_BareSdlCalls");
        // Full 6 ms over bare 4 ms prints 1.50; a missing or zero bare time prints 0 instead of
        // dividing.
        std::printf("%-10s %8.2f %9.2f %7.2f %12.2f %8.3f\n", size, full, bare, bare > 0 ? full / bare : 0.0,
                    t("BM_OnePieceMoving"), t("BM_StillFrame"));
    }
    std::printf("(ratio: our full frame over the bare SDL calls of the same draw list)\n");
    return 0;
}
