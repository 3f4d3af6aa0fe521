#pragma once
// What a merge shows besides the new piece: a burst of dots in the colours of
// the merged and the produced kind, a "+points" that rises and fades, and a
// short sideways shake of the picture for the largest kinds. Merges that follow
// from one drop form a chain: from its second link on, a growing, warmer "×n"
// counter shows above the points of the newest link. Every object it makes lives under its own
// scene object and is gone when its time is up or the play field resets.

#include <cstdint>
#include <vector>

#include "core/consts.h"
#include "platform/scene/math.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"

class SpriteRenderer;

class MergeEffect : public Component {
public:
    // Scene values.
    int particleCount = 12;
    float particleLifetime = 0.55f;  // seconds
    float particleSpeed = 5.0f;      // world units per second, at the burst's edge
    float labelLifetime = 0.8f;      // seconds
    float labelRise = 1.6f;          // world units over its life
    float nudgeTime = 0.25f;         // seconds
    float nudgeAmplitude = 0.12f;    // world units, for a Watermelon
    Consts::FruitsType nudgeFrom = Consts::FruitsType::Melon;
    float chainGap = 0.8f;         // seconds: a merge this soon after the last one continues its chain
    float counterLifetime = 1.0f;  // seconds

    // Colour that stands for a kind in effects.
    static Color KindColor(Consts::FruitsType kind);

    // A merge of two `merged` pieces of radius `radius` (world units) at `at`
    // that produced `produced` (the same as `merged` when two Watermelons
    // vanish) and scored `points` (no label when 0), as link `link` of its
    // chain (a counter from the second link on).
    void Burst(Vector3 at, Consts::FruitsType merged, Consts::FruitsType produced, float radius,
               int32_t points, int link = 1);

    // Counts a merge of `a` and `b` into the chain and returns its link (1 for
    // a merge that starts a chain). It continues the chain when it comes within
    // `chainGap` of the last link or when one of the two was made by the chain.
    int ChainLink(const GameObject* a, const GameObject* b);
    // `piece` was made by the current chain's last link.
    void JoinChain(GameObject* piece);
    // The player drops the next piece: what merges after it is a new chain.
    void EndChain();
    // Links so far in the current chain (0 before any merge since the drop).
    int ChainLength() const { return _chain; }
    // The highest link whose counter and sound differ from the one before;
    // longer chains keep its look.
    static constexpr int CHAIN_TOP = Consts::MERGE_CHAIN_LAYERS + 1;
    // The counter lands COUNTER_PUNCH times its size and settles in COUNTER_SETTLE seconds.
    static constexpr float COUNTER_PUNCH = 1.45f, COUNTER_SETTLE = 0.18f;

    // A dot shrinks by DOT_SHRINK_STEP of its size DOT_SHRINK_STEPS - 1 times over its life.
    static constexpr float DOT_SHRINK_STEP = 0.2f, DOT_SHRINK_STEPS = 4;
    // The produced piece pops: drawn from POP_START of its size past it to
    // POP_OVERSHOOT and back, in POP_GROW + POP_SETTLE seconds. Only the
    // drawing: its box and collider have their full size from the start.
    static constexpr float POP_START = 0.7f, POP_OVERSHOOT = 1.12f, POP_GROW = 0.1f, POP_SETTLE = 0.08f;
    void PopIn(SpriteRenderer* piece);
    // Removes everything at once and ends the chain.
    void Clear();
    // Dots, labels and pops still running.
    size_t LiveCount() const { return _live.size() + _pops.size(); }
    bool Nudging() const { return _nudgeLeft > 0; }

    void Update() override;
    void OnDisable() override { Clear(); }

private:
    struct Bit {
        Ref<GameObject> object;
        Vector2 velocity;
        float age = 0;
        float life = 0;
        float scale = 1;
        bool label = false;
        bool punch = false;  // lands big and settles to its size (drawScale)
    };
    struct Pop {
        Ref<SpriteRenderer> renderer;
        float age = 0;
    };
    float NextFloat();  // 0..1
    void EndNudge();

    std::vector<Bit> _live;
    std::vector<Pop> _pops;
    uint32_t _rng = 0x2545F491u;
    float _nudgeLeft = 0;
    float _nudgeStrength = 0;
    int _chain = 0;
    float _sinceLink = 0;                       // game seconds since the chain's last link
    std::vector<Ref<GameObject>> _chainPieces;  // pieces the chain made, while they live
    Ref<GameObject> _counter;                   // the "×n" on screen, if any
};
