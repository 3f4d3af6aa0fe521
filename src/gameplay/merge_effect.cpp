#include "gameplay/merge_effect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/render/render.h"
#include "platform/render/sprite.h"
#include "platform/scene/time.h"
#include "platform/tween/tween.h"

namespace {

// In kind order, the main colour of each drawing.
constexpr Color KIND_COLORS[Consts::FRUITS_TYPE_COUNT] = {
    Color::Hex(0xC8102E), Color::Hex(0xFF4F6E), Color::Hex(0x8E4FC6), Color::Hex(0xFFA424),
    Color::Hex(0xE2541B), Color::Hex(0xE8343F), Color::Hex(0xC9D94A), Color::Hex(0xFFB3A0),
    Color::Hex(0xF2C531), Color::Hex(0x9BDB6A), Color::Hex(0x2E9E48)};

const Sprite& Dot() {
    static const Sprite dot = Sprite::FromSvg(
        "merge_dot",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32"><circle cx="16" cy="16" r="15" fill="#fff"/></svg>)",
        {1, 1});
    return dot;
}

// "+points" in white with a dark rim, readable on the sky and on any piece.
Sprite PointsLabel(int32_t points, float height) {
    std::string text = "+" + std::to_string(points);
    float width = height * 0.62f * float(text.size());
    int w = int(std::lround(width * 100)), h = int(std::lround(height * 100));
    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
        std::to_string(h) + "\"><text x=\"50%\" y=\"78%\" text-anchor=\"middle\" " +
        "font-family=\"Noto Sans\" font-weight=\"bold\" font-size=\"" + std::to_string(int(h * 0.9f)) +
        "\" fill=\"#fff\" stroke=\"#5a3a1a\" stroke-width=\"" + std::to_string(std::max(2, h / 14)) +
        "\" paint-order=\"stroke\">" + text + "</text></svg>";
    return Sprite::FromSvg("merge_points_" + text, svg, {width, height});
}

}  // namespace

Color MergeEffect::KindColor(Consts::FruitsType kind) {
    int k = std::clamp(int(kind), 0, Consts::FRUITS_TYPE_COUNT - 1);
    return KIND_COLORS[k];
}

float MergeEffect::NextFloat() {
    _rng ^= _rng << 13;
    _rng ^= _rng >> 17;
    _rng ^= _rng << 5;
    return float(_rng & 0xFFFFFF) / float(0x1000000);
}

void MergeEffect::Burst(Vector3 at, Consts::FruitsType merged, Consts::FruitsType produced, float radius,
                        int32_t points) {
    Scene& scene = Scene::Get();
    // Bigger merges throw more and larger dots.
    int count = particleCount + int(produced) * 2;
    float dotSize = std::clamp(radius * 0.28f, 0.12f, 0.45f);
    for (int i = 0; i < count; ++i) {
        GameObject* o = scene.CreateObject("MergeDot", &gameObject());
        auto* r = o->AddComponent<SpriteRenderer>();
        r->sprite = Dot();
        r->color = KindColor(i % 3 == 0 ? merged : produced);
        r->sortingOrder = 7;
        float angle = (float(i) + NextFloat() * 0.6f) / float(count) * 6.2832f;
        Vector2 dir{std::cos(angle), std::sin(angle)};
        o->transform.SetPosition({at.x + dir.x * radius * 0.8f, at.y + dir.y * radius * 0.8f, 0});
        // Three sizes only, kept for the dot's life: each drawn size is a
        // texture of its own, so sizes that changed every frame would be
        // rasterised anew every frame.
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
    if (points > 0) {
        GameObject* o = scene.CreateObject("MergePoints", &gameObject());
        auto* r = o->AddComponent<SpriteRenderer>();
        r->sprite = PointsLabel(points, 0.7f + 0.04f * float(int(produced)));
        r->sortingOrder = 8;
        o->transform.SetPosition({at.x, at.y + radius * 0.3f, 0});
        _live.push_back({Ref<GameObject>(o), {0, labelRise / labelLifetime}, 0, labelLifetime, 1, true});
    }
    if (produced >= nudgeFrom) {
        if (Camera* camera = Camera::main()) {
            if (_nudgeLeft <= 0) _nudgeBaseX = camera->transform().position().x;
            _nudgeLeft = nudgeTime;
            float span = float(int(Consts::FruitsType::Watermelon) - int(nudgeFrom) + 1);
            _nudgeStrength = nudgeAmplitude * float(int(produced) - int(nudgeFrom) + 1) / span;
        }
    }
}

void MergeEffect::PopIn(SpriteRenderer* piece) {
    if (!piece) return;
    piece->drawScale = POP_START;
    _pops.push_back({Ref<SpriteRenderer>(piece), 0});
}

void MergeEffect::Update() {
    float dt = Time::deltaTime();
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
        } else {
            b.velocity.x *= std::pow(0.02f, dt);
            b.velocity.y = b.velocity.y * std::pow(0.02f, dt) - 6 * dt;
            p.x += b.velocity.x * dt;
            p.y += b.velocity.y * dt;
            if (r) r->color.a = 1 - t * t;
        }
        o->transform.SetPosition(p);
        if (t >= 1) {
            Destroy(o);
            b.object = {};
        }
    }
    std::erase_if(_live, [](const Bit& b) { return !b.object; });

    if (_nudgeLeft > 0) {
        _nudgeLeft -= dt;
        Camera* camera = Camera::main();
        if (camera && _nudgeLeft > 0) {
            float k = _nudgeLeft / nudgeTime;
            Vector3 p = camera->transform().position();
            p.x = _nudgeBaseX + _nudgeStrength * k * std::sin((1 - k) * 40);
            camera->transform().SetPosition(p);
        } else {
            EndNudge();
        }
    }
}

void MergeEffect::EndNudge() {
    _nudgeLeft = 0;
    if (Camera* camera = Camera::main()) {
        Vector3 p = camera->transform().position();
        p.x = _nudgeBaseX;
        camera->transform().SetPosition(p);
    }
}

void MergeEffect::Clear() {
    for (Bit& b : _live)
        if (GameObject* o = b.object.get()) Destroy(o);
    _live.clear();
    for (Pop& p : _pops)
        if (SpriteRenderer* r = p.renderer.get()) r->drawScale = 1;
    _pops.clear();
    if (_nudgeLeft > 0) EndNudge();
}
