#include "gameplay/merge_effect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/render/render.h"
#include "platform/render/sprite.h"
#include "platform/scene/time.h"
#include "platform/tween/tween.h"

namespace {

// In kind order, the main colour of each drawing.
constexpr uint32_t KIND_COLORS[Consts::FRUITS_TYPE_COUNT] = {0xC8102E, 0xFF4F6E, 0x8E4FC6, 0xFFA424,
                                                             0xE2541B, 0xE8343F, 0xC9D94A, 0xFFB3A0,
                                                             0xF2C531, 0x9BDB6A, 0x2E9E48};

int KindIndex(Consts::FruitsType kind) {
    return std::clamp(int(kind), 0, Consts::FRUITS_TYPE_COUNT - 1);
}

// A dot drawn in its kind's colour, not tinted: the software renderer blends
// a tinted or faded picture several times slower than a plain one.
const Sprite& Dot(Consts::FruitsType kind) {
    static std::vector<Sprite> dots;
    if (dots.empty()) {
        for (uint32_t rgb : KIND_COLORS) {
            char fill[8];
            std::snprintf(fill, sizeof fill, "#%06X", unsigned(rgb));
            std::string svg =
                R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32"><circle cx="16" cy="16" r="15" fill=")";
            svg += fill;
            svg += R"("/></svg>)";
            std::string key = "merge_dot_";
            key += fill + 1;
            dots.push_back(Sprite::FromSvg(key, svg, {1, 1}));
        }
    }
    return dots[size_t(KindIndex(kind))];
}

// Bold text with a dark rim, readable on the sky and on any piece, in the
// game's own fonts. `key` names the texture: the same key must always mean
// the same text and size.
Sprite OutlinedLabel(const std::string& key, const std::string& text, float height, Color fill) {
    // Glyphs are about 0.62 of the height wide; "×" counts as one.
    size_t glyphs = 0;
    for (unsigned char c : text) glyphs += (c & 0xC0) != 0x80;
    float width = height * 0.62f * float(glyphs);
    TextArt art{.text = text, .fill = fill, .rim = Color::Hex(0x5A3A1A), .rimWidth = 1 / 28.0f};
    return Sprite::FromText(key, art, {width, height});
}

// Later links of a chain get a larger "+points", in a few steps only (each
// step is a texture of its own).
float PointsGrowth(int link) {
    return 1 + 0.1f * float(std::clamp(link, 1, MergeEffect::CHAIN_TOP) - 1);
}

// "×n" grows and warms from yellow to red along the chain.
Sprite ChainCounter(int link) {
    static constexpr uint32_t FILLS[MergeEffect::CHAIN_TOP - 1] = {0xFFE14D, 0xFFB22E, 0xFF7A22, 0xFF4530};
    int step = std::clamp(link, 2, MergeEffect::CHAIN_TOP);
    std::string text = "\u00d7";  // the multiplication sign
    text += std::to_string(link);
    // As tall as the largest kinds' points at once, and growing faster.
    float height = 1.2f + 0.18f * float(step - 2);
    return OutlinedLabel("merge_chain_" + std::to_string(link), text, height, Color::Hex(FILLS[step - 2]));
}

// Keeps a label of half width `half` inside the camera's view.
float InsideView(float x, float half) {
    const Camera* camera = Camera::main();
    if (!camera) return x;
    float centre = camera->transform().position().x;
    float reach = camera->orthographicSize * camera->aspect() - half;
    return reach > 0 ? std::clamp(x, centre - reach, centre + reach) : x;
}

}  // namespace

Color MergeEffect::KindColor(Consts::FruitsType kind) {
    return Color::Hex(KIND_COLORS[KindIndex(kind)]);
}

float MergeEffect::NextFloat() {
    _rng ^= _rng << 13;
    _rng ^= _rng >> 17;
    _rng ^= _rng << 5;
    return float(_rng & 0xFFFFFF) / float(0x1000000);
}

void MergeEffect::Burst(Vector3 at, Consts::FruitsType merged, Consts::FruitsType produced, float radius,
                        int32_t points, int link) {
    Scene& scene = Scene::Get();
    // Bigger merges throw more and larger dots.
    int count = particleCount + int(produced) * 2;
    // A few sizes for all kinds, so every burst draws pictures made before.
    float dotSize = std::clamp(std::round(radius * 0.28f * 10) / 10, 0.1f, 0.4f);
    for (int i = 0; i < count; ++i) {
        GameObject* o = scene.CreateObject("MergeDot", &gameObject());
        auto* r = o->AddComponent<SpriteRenderer>();
        r->sprite = Dot(i % 3 == 0 ? merged : produced);
        r->sortingOrder = 7;
        float angle = (float(i) + NextFloat() * 0.6f) / float(count) * 6.2832f;
        Vector2 dir{std::cos(angle), std::sin(angle)};
        o->transform.SetPosition({at.x + dir.x * radius * 0.8f, at.y + dir.y * radius * 0.8f, 0});
        // Three sizes, each shrinking in four steps: each drawn size is a
        // picture of its own, so sizes that changed every frame would be
        // made anew every frame.
        float scale = dotSize * (0.7f + 0.3f * float(i % 3));
        o->transform.SetLocalScale({scale, scale, 1});
        float speed = particleSpeed * (0.6f + NextFloat() * 0.6f) * std::sqrt(std::max(radius, 0.3f));
        _live.push_back({Ref<GameObject>(o),
                         {dir.x * speed, dir.y * speed},
                         0,
                         particleLifetime * (0.75f + NextFloat() * 0.5f),
                         scale,
                         false});
    }
    float labelY = at.y + radius * 0.3f;
    if (points > 0) {
        GameObject* o = scene.CreateObject("MergePoints", &gameObject());
        auto* r = o->AddComponent<SpriteRenderer>();
        float height = (0.7f + 0.04f * float(int(produced))) * PointsGrowth(link);
        std::string text = "+";
        text += std::to_string(points);
        std::string key = "merge_points_" + text;
        key += '_';
        key += std::to_string(std::min(link, CHAIN_TOP));
        r->sprite = OutlinedLabel(key, text, height, Color::White());
        r->sortingOrder = 8;
        o->transform.SetPosition({InsideView(at.x, r->sprite.size().x / 2), labelY, 0});
        _live.push_back({Ref<GameObject>(o), {0, labelRise / labelLifetime}, 0, labelLifetime, 1, true});
        labelY += height * 0.95f;
    }
    if (link >= 2) {
        // One counter at a time, at the newest link: it reads as one count
        // climbing along the chain rather than a trail of numbers.
        if (GameObject* last = _counter.get()) Destroy(last);
        // Above the points, so the two read together and neither hides the other.
        GameObject* o = scene.CreateObject("MergeChain", &gameObject());
        _counter = Ref<GameObject>(o);
        auto* r = o->AddComponent<SpriteRenderer>();
        r->sprite = ChainCounter(link);
        r->sortingOrder = 9;
        r->drawScale = COUNTER_PUNCH;
        float half = r->sprite.size().x / 2;
        o->transform.SetPosition({InsideView(at.x + half * 0.5f, half * COUNTER_PUNCH), labelY, 0});
        _live.push_back(
            {Ref<GameObject>(o), {0, labelRise / counterLifetime}, 0, counterLifetime, 1, true, true});
    }
    if (produced >= nudgeFrom) {
        _nudgeLeft = nudgeTime;
        float span = float(int(Consts::FruitsType::Watermelon) - int(nudgeFrom) + 1);
        _nudgeStrength = nudgeAmplitude * float(int(produced) - int(nudgeFrom) + 1) / span;
    }
}

int MergeEffect::ChainLink(const GameObject* a, const GameObject* b) {
    std::erase_if(_chainPieces, [](const Ref<GameObject>& p) { return !p.get(); });
    bool madeByChain = std::any_of(_chainPieces.begin(), _chainPieces.end(),
                                   [&](const Ref<GameObject>& p) { return p.get() == a || p.get() == b; });
    if (_chain == 0 || (_sinceLink > chainGap && !madeByChain)) {
        _chain = 0;
        _chainPieces.clear();
    }
    _sinceLink = 0;
    return ++_chain;
}

void MergeEffect::JoinChain(GameObject* piece) {
    if (piece) _chainPieces.push_back(Ref<GameObject>(piece));
}

void MergeEffect::EndChain() {
    _chain = 0;
    _sinceLink = 0;
    _chainPieces.clear();
}

void MergeEffect::PopIn(SpriteRenderer* piece) {
    if (!piece) return;
    piece->drawScale = POP_START;
    _pops.push_back({Ref<SpriteRenderer>(piece), 0});
}

void MergeEffect::Update() {
    float dt = Time::deltaTime();
    _sinceLink += dt;
    for (Pop& p : _pops) {
        SpriteRenderer* r = p.renderer.get();
        if (!r) continue;
        p.age += dt;
        if (p.age < POP_GROW) {
            float t = Tweens::Evaluate(Ease::OutQuad, p.age / POP_GROW);
            r->drawScale = POP_START + (POP_OVERSHOOT - POP_START) * t;
        } else if (p.age < POP_GROW + POP_SETTLE) {
            float t = Tweens::Evaluate(Ease::InOutSine, (p.age - POP_GROW) / POP_SETTLE);
            r->drawScale = POP_OVERSHOOT + (1 - POP_OVERSHOOT) * t;
        } else {
            r->drawScale = 1;
            p.renderer = {};
        }
    }
    std::erase_if(_pops, [](const Pop& p) { return !p.renderer; });
    for (Bit& b : _live) {
        GameObject* o = b.object.get();
        if (!o) continue;
        b.age += dt;
        float t = std::min(b.age / b.life, 1.0f);
        auto* r = o->GetComponent<SpriteRenderer>();
        Vector3 p = o->transform.position();
        if (b.label) {
            // Rises quickly, then hangs and fades.
            p.y += b.velocity.y * dt * 2 * (1 - t);
            if (r) r->color.a = t < 0.5f ? 1 : 1 - (t - 0.5f) * 2;
            if (r && b.punch) {
                float k = std::min(b.age / COUNTER_SETTLE, 1.0f);
                r->drawScale = COUNTER_PUNCH + (1 - COUNTER_PUNCH) * Tweens::Evaluate(Ease::OutBack, k);
            }
        } else {
            b.velocity.x *= std::pow(0.02f, dt);
            b.velocity.y = b.velocity.y * std::pow(0.02f, dt) - 6 * dt;
            p.x += b.velocity.x * dt;
            p.y += b.velocity.y * dt;
            // Shrinks away rather than fading, which keeps it a plain blit.
            float step = 1 - DOT_SHRINK_STEP * std::floor(std::min(t, 0.999f) * DOT_SHRINK_STEPS);
            o->transform.SetLocalScale({b.scale * step, b.scale * step, 1});
        }
        o->transform.SetPosition(p);
        if (t >= 1) {
            Destroy(o);
            b.object = {};
        }
    }
    std::erase_if(_live, [](const Bit& b) { return !b.object; });

    // The nudge shakes the presented picture, not the camera: the view and the
    // touches' world positions stay put, and nothing is redrawn for it.
    if (_nudgeLeft > 0) {
        _nudgeLeft -= dt;
        const Camera* camera = Camera::main();
        if (camera && _nudgeLeft > 0) {
            float k = _nudgeLeft / nudgeTime;
            float world = _nudgeStrength * k * std::sin((1 - k) * 40);
            float pixelsPerUnit = float(Screen::height()) / (2 * camera->orthographicSize);
            Screen::SetPresentOffset({world * pixelsPerUnit, 0});
        } else {
            EndNudge();
        }
    }
    if (!_pops.empty() || !_live.empty() || _nudgeLeft > 0) Application::KeepFullRate();
}

void MergeEffect::EndNudge() {
    _nudgeLeft = 0;
    Screen::SetPresentOffset({0, 0});
}

void MergeEffect::Clear() {
    for (Bit& b : _live)
        if (GameObject* o = b.object.get()) Destroy(o);
    _live.clear();
    for (Pop& p : _pops)
        if (SpriteRenderer* r = p.renderer.get()) r->drawScale = 1;
    _pops.clear();
    if (_nudgeLeft > 0) EndNudge();
    EndChain();
}
