/*
 * Simulates a burst of paper flakes without the physics engine: Play builds the objects with
 * random starting values, and Update moves them until the lifetime ends. Both share _flakes, whose
 * references are checked before use because an object may be gone already. Starting again, running
 * out and being disabled each clear the list, so bursts do not pile up.
 */
#include "gameplay/confetti_effect.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/render/render.h"
#include "platform/scene/time.h"

namespace {
constexpr Color kColors[] = {Color::Hex(0xFF4D6D), Color::Hex(0xFFC83D), Color::Hex(0x4CD97B),
                             Color::Hex(0x4DA8FF), Color::Hex(0xB26BFF), Color::Hex(0xFFFFFF)};
}

// An xorshift step: the state must not be 0, or it would stay 0. The low 24 bits fit a float
// exactly, so the result stays below 1.
float ConfettiEffect::NextFloat() {
    _rng ^= _rng << 13;
    _rng ^= _rng >> 17;
    _rng ^= _rng << 5;
    return float(_rng & 0xFFFFFF) / float(0x1000000);
}

void ConfettiEffect::Play() {
    for (Flake& f : _flakes)
        if (GameObject* o = f.object.get()) Destroy(o);
    _flakes.clear();
    Sprite square = Sprite::Solid({0.3f, 0.18f});
    for (int i = 0; i < count; ++i) {
        GameObject* o = Scene::Get().CreateObject("Confetti", &gameObject());
        auto* r = o->AddComponent<SpriteRenderer>();
        r->sprite = pieces.empty() ? square : pieces[size_t(i) % pieces.size()];
        r->color = kColors[size_t(i) % std::size(kColors)];
        r->sortingOrder = 20;
        // Two cannons at the bottom corners shoot up and inwards.
        float side = i % 2 == 0 ? -1.0f : 1.0f;
        o->transform.SetLocalPosition({side * spreadX, NextFloat() * 0.5f, 0});
        o->transform.SetLocalRotation(NextFloat() * 360);
        float angle = (62 + NextFloat() * 22) * DEG2RAD;
        // Speeds run from 0.65 to just under 1.1 of launchSpeed, 22.1 to 37.4 at the default 34.
        float speed = launchSpeed * (0.65f + NextFloat() * 0.45f);
        _flakes.push_back({Ref<GameObject>(o),
                           {-side * std::cos(angle) * speed, std::sin(angle) * speed},
                           (NextFloat() * 2 - 1) * 540,
                           NextFloat() * 6.28f});
    }
    _age = 0;
    _playing = true;
}

void ConfettiEffect::Update() {
    if (!_playing) return;
    Application::KeepFullRate();
    float dt = Time::deltaTime();
    _age += dt;
    for (Flake& f : _flakes) {
        GameObject* o = f.object.get();
        if (!o) continue;
        // Paper falls at a gentle terminal speed and sways as it goes.
        f.velocity.y = std::max(f.velocity.y - gravity * dt, -3.0f);
        // Sideways speed falls to a quarter per second at any frame rate: two steps of 0.5 s give
        // 0.5 * 0.5 = 0.25.
        f.velocity.x *= std::pow(0.25f, dt);
        f.phase += dt * 5;
        Vector3 p = o->transform.localPosition();
        p.x += (f.velocity.x + std::sin(f.phase) * 0.8f) * dt;
        p.y += f.velocity.y * dt;
        o->transform.SetLocalPosition(p);
        o->transform.Rotate(f.spin * dt);
        // Squeezing the height between 0.25 and 1 makes a flat sprite look as if it tumbles.
        float flip = std::abs(std::cos(f.phase * 0.7f));
        o->transform.SetLocalScale({1, 0.25f + 0.75f * flip, 1});
    }
    if (_age >= lifetime) {
        _playing = false;
        for (Flake& f : _flakes)
            if (GameObject* o = f.object.get()) Destroy(o);
        _flakes.clear();
    }
}

// Ends an interrupted burst at once, since otherwise its flakes would wait for Update's lifetime
// check.
void ConfettiEffect::OnDisable() {
    _playing = false;
    for (Flake& f : _flakes)
        if (GameObject* o = f.object.get()) Destroy(o);
    _flakes.clear();
}
