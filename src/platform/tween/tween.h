#pragma once
// Tweens on game time: scale, position, alpha, delayed calls. A tween dies
// with its target (no callback then). Handles stay safe after the tween ends.

#include <functional>

#include "platform/scene/math.h"
#include "platform/scene/object.h"

class GameObject;
class CanvasGroup;
class Graphic;
class Component;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, OutBack, InOutSine };
inline constexpr Ease kDefaultEase = Ease::OutQuad;

enum class LoopType { Restart, Yoyo };

using TweenId = uint64_t;

class Tween {
public:
    Tween() = default;
    explicit Tween(TweenId id) : _id(id) {}

    Tween& SetEase(Ease e);
    Tween& SetDelay(float seconds);
    // loops: total plays (1 = once; with Yoyo each way there or back is one), -1 for endless.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& OnComplete(std::function<void()> fn);
    Tween& SetUnscaled(bool unscaled = true);  // runs on real time (ignores time scale)

    bool IsActive() const;
    // Stops it; `complete` first jumps to the end value (after the last loop;
    // an endless tween to its target value) and runs OnComplete.
    void Kill(bool complete = false);
    TweenId id() const { return _id; }
    explicit operator bool() const { return IsActive(); }

private:
    TweenId _id = 0;
};

namespace Tweens {

Tween ScaleTo(GameObject* target, float uniform, float duration);  // z too
Tween ScaleTo(GameObject* target, Vector3 to, float duration);
Tween ScaleX(GameObject* target, float to, float duration);
// World position (UI objects: through their anchored position).
Tween MoveTo(GameObject* target, Vector3 to, float duration);
Tween MoveY(GameObject* target, float y, float duration);
// Local position (UI objects: anchored position, canvas units).
Tween LocalMoveTo(GameObject* target, Vector3 to, float duration);
Tween LocalMoveY(GameObject* target, float y, float duration);
Tween Fade(CanvasGroup* target, float alpha, float duration);
// The alpha of one image or label's colour.
Tween Fade(Graphic* target, float alpha, float duration);
// Calls fn after `seconds` of game time; dies with `owner` if given.
Tween DelayedCall(float seconds, std::function<void()> fn, Component* owner = nullptr);

// Kills every tween on this object and its components (without completing);
// delayed calls are not on an object.
void KillTarget(GameObject* target);
void KillAll();
int activeCount();
// Tweens moving something now that will end: endless loops, calls and
// tweens still in their delay left out.
int endingMovingCount();
// Advances every tween; called once per frame by the main loop.
void Update(float scaledDeltaTime, float unscaledDeltaTime);

float Evaluate(Ease e, float t);  // 0..1 -> eased 0..1

}  // namespace Tweens
