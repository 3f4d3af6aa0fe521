#pragma once
// A scripted pile of circles in an open box, shared by the physics tests and
// the physics benchmark. No randomness: positions and sizes follow the index.

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/scene/scene.h"

// Stands for a piece's script: it counts contacts and does a little work
// every frame, so a frame pays for dispatch and update as the game's would.
class PileMember : public Component {
public:
    int contacts = 0;
    float lastSpeed = 0;
    void OnContactBegin(const Collision2D&) override { ++contacts; }
    void Update() override { lastSpeed = _body ? _body->velocity().SqrMagnitude() : 0; }
    void OnCreate() override { _body = GetComponent<Rigidbody2D>(); }

private:
    Rigidbody2D* _body = nullptr;
};

struct PileSpec {
    int count = 150;
    int columns = 8;       // circles per row
    float spacing = 1.0f;  // between centres, so no two start overlapping
    float innerWidth = 8.4f;
};

struct Pile {
    GameObject* root = nullptr;
    std::vector<GameObject*> circles;
};

inline Pile BuildPile(const PileSpec& spec = {}) {
    Scene& scene = Scene::Get();
    Pile pile;
    pile.root = scene.CreateObject("Pile");
    auto wall = [&](const char* name, Vector2 pos, Vector2 size) {
        GameObject* w = scene.CreateObject(name, pile.root);
        w->transform.SetLocalPosition(Vector3(pos));
        w->AddComponent<BoxCollider2D>()->size = size;
    };
    float half = spec.innerWidth / 2;
    wall("Wall_Bottom", {0, -0.5f}, {spec.innerWidth + 2, 1});
    wall("Wall_Left", {-half - 0.5f, 30}, {1, 62});
    wall("Wall_Right", {half + 0.5f, 30}, {1, 62});

    Template circle{"Circle", [](GameObject& root) {
                        root.AddComponent<Rigidbody2D>();
                        root.AddComponent<CircleCollider2D>();
                        root.AddComponent<PileMember>();
                    }};
    for (int i = 0; i < spec.count; ++i) {
        int row = i / spec.columns, col = i % spec.columns;
        float x = (col - (spec.columns - 1) / 2.0f) * spec.spacing + (row % 2 ? 0.13f : -0.13f);
        GameObject* c = Instantiate(circle, pile.root);
        c->name = "Circle" + std::to_string(i);
        c->transform.SetLocalPosition({x, 1.0f + row * spec.spacing, 0});
        c->GetComponent<CircleCollider2D>()->radius = 0.3f + 0.04f * float(i % 4);
        c->GetComponent<CircleCollider2D>()->friction = 0.4f;
        c->transform.SetLocalRotation(float(i * 37 % 360));
        pile.circles.push_back(c);
    }
    return pile;
}

// Bit pattern of every circle's pose, so any drift shows.
inline uint64_t HashPile(const Pile& pile) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    };
    for (GameObject* c : pile.circles) {
        Vector3 p = c->transform.position();
        mix(p.x);
        mix(p.y);
        mix(c->transform.rotation());
    }
    return h;
}
