// Cost of drawing one frame headless (software renderer) with a scene shaped
// like a round: a full-screen backdrop, 60 vector pieces, a dozen labels and
// rounded buttons. Also the first-time cost of shaping labels in each script.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/render/graphics.h"
#include "platform/render/render.h"
#include "platform/render/text_internal.h"
#include "platform/scene/scene.h"
#include "platform/ui/draw_pass.h"
#include "platform/ui/ui.h"

namespace {

std::string CircleSvg(int i) {
    static const char* fills[] = {"#e04848", "#f0a030", "#60b040", "#9050d0", "#30a0e0"};
    return std::string(
               "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'><circle cx='50' cy='50' "
               "r='48' fill='") +
           fills[i % 5] + "' stroke='#202020' stroke-width='3'/></svg>";
}

void BuildRoundLikeScene() {
    Scene& scene = Scene::Get();
    GameObject* cam = scene.CreateObject("cam");
    cam->tag = "MainCamera";
    cam->transform.SetPosition({0, 0, -10});
    cam->AddComponent<Camera>()->orthographicSize = 6;

    GameObject* back = scene.CreateObject("back");
    back->AddComponent<Canvas>()->drawBehindWorld = true;
    GameObject* wash = scene.CreateObject("wash", back);
    wash->AddComponent<Image>()->color = Color::Hex(0xF4E8D0);
    wash->GetComponent<RectTransform>()->Stretch();

    for (int i = 0; i < 60; ++i) {
        GameObject* p = scene.CreateObject("piece");
        p->transform.SetPosition({-2.0f + float(i % 8) * 0.55f, -4.0f + float(i / 8) * 0.6f});
        p->transform.SetLocalRotation(float(i * 17));
        auto* sr = p->AddComponent<SpriteRenderer>();
        float size = 0.4f + 0.1f * float(i % 5);
        sr->sprite = Sprite::FromSvg("bench-piece-" + std::to_string(i % 5), CircleSvg(i), {size, size});
    }

    GameObject* front = scene.CreateObject("front");
    front->AddComponent<Canvas>();
    for (int i = 0; i < 12; ++i) {
        GameObject* label = scene.CreateObject("label", front);
        auto* t = label->AddComponent<Text>();
        t->text = i % 3 == 0 ? "Score 1234" : i % 3 == 1 ? "ベストスコア" : "คะแนนสูงสุด";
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
        rt->anchoredPosition = {-390.0f + float(i) * 260, -1150};
        rt->sizeDelta = {220, 160};
    }
}

void BM_RenderFrameHeadless(benchmark::State& state) {
    int w = int(state.range(0)), h = int(state.range(1));
    Scene::Get().Clear();
    DrawPass::Install();
    if (!Graphics::Init(true, w, h)) {
        state.SkipWithError("no headless renderer");
        return;
    }
    BuildRoundLikeScene();
    Graphics::Render();  // textures made once, as in a running game
    for (auto _ : state) Graphics::Render();
    Scene::Get().Clear();
    Graphics::Shutdown();
}
BENCHMARK(BM_RenderFrameHeadless)->Args({1080, 2640})->Args({540, 1320})->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_ShapeLabelUncached)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
