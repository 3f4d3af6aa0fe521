#pragma once
// The celebration effect: two bursts of paper confetti from the bottom
// corners that flutter down over the play field. Its own random source keeps
// the round's piece draw intact.

#include <cstdint>
#include <vector>

#include "platform/render/sprite.h"
#include "platform/scene/math.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"

class ConfettiEffect : public Component {
public:
    // Scene values.
    int count = 120;
    float lifetime = 5.0f;       // seconds
    float spreadX = 5.0f;        // the two cannons stand this far left and right, world units
    float launchSpeed = 34.0f;   // world units per second
    float gravity = 18.0f;       // world units per second squared
    std::vector<Sprite> pieces;  // shapes to throw; a square when empty

    void Play();
    bool IsPlaying() const { return _playing; }
    void Update() override;
    void OnDisable() override;

private:
    struct Flake {
        Ref<GameObject> object;
        Vector2 velocity;
        float spin = 0;  // degrees per second
        float phase = 0;
    };
    float NextFloat();  // 0..1

    std::vector<Flake> _flakes;
    float _age = 0;
    bool _playing = false;
    uint32_t _rng = 0x9E3779B9u;
};
