/*
 * Animates scene objects, UI fades and timed callbacks frame by frame. A tween is one record owned
 * by the creation-ordered list, with a map from id to record for those still running; callers hold
 * only the id, so a handle may outlive its tween. Each Update runs down the delay, captures the
 * start value, then writes eased values leg by leg until the last one, when the completion
 * callback runs. Ending a tween only marks it dead, and the record is freed later, which lets
 * callbacks start or kill tweens in mid-update. The shared state has no lock, so all calls must
 * come from one thread.
 */
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/scene/log.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"

namespace {

// The fade kinds act on the component that liveId names; the scale and move kinds act on the
// object that objectId names; Call animates nothing.
enum class Kind { Scale, ScaleX, Move, MoveY, LocalMove, LocalMoveY, FadeGroup, FadeGraphic, Call };

// Float frame times summed over a tween's length land a hair short of it.
constexpr double kTimeEpsilon = 1e-5;

// Held through unique_ptr so that its address stays put when gTweens grows: gLive keeps raw
// pointers to it, and Update keeps a reference across callbacks.
struct TweenData {
    TweenId id = 0;
    Kind kind = Kind::Call;
    ObjectId liveId = 0;    // the tween dies when this object is gone (0: lives on its own)
    ObjectId objectId = 0;  // the scene object it animates, for KillTarget
    Vector3 from, to;       // scalar tweens use x
    double duration = 0;
    double delay = 0;
    Ease ease = kDefaultEase;
    int loops = 1;  // legs in all, -1 endless
    LoopType loopType = LoopType::Restart;
    // Also the zero-based index of the leg now playing, whose parity gives the direction when legs
    // alternate.
    int64_t completedLegs = 0;
    double elapsed = 0;       // within the current leg
    double delayElapsed = 0;  // until it starts
    bool started = false;     // start value captured
    bool unscaled = false;
    bool dead = false;
    std::function<void()> onComplete;
};

// Ids only count up, so a stale handle finds nothing rather than somebody else's tween.
TweenId gNextId = 1;
std::vector<std::unique_ptr<TweenData>> gTweens;  // creation order; dead ones compacted after Update
std::unordered_map<TweenId, TweenData*> gLive;    // only tweens that still run
// While set, KillAll must not erase from gTweens, because Update is walking it by index.
bool gUpdating = false;

// Null once the tween has finished or been killed, which turns the setters on an old handle into
// no-ops.
TweenData* Lookup(TweenId id) {
    auto it = gLive.find(id);
    return it == gLive.end() ? nullptr : it->second;
}

// Frees the dead records. Drop has already taken them out of gLive, so no pointer there is left
// dangling.
void Compact() {
    gTweens.erase(std::remove_if(gTweens.begin(), gTweens.end(), [](auto& t) { return t->dead; }),
                  gTweens.end());
}

// Has to hold before Capture or Apply runs, since both use what Object::Find returns without a
// null check. For a fade it follows the component, so the tween ends with it even if the game
// object lives on.
bool Alive(const TweenData& t) {
    return t.liveId == 0 || Object::Find(t.liveId) != nullptr;
}

GameObject* TargetObject(const TweenData& t) {
    return static_cast<GameObject*>(Object::Find(t.objectId));
}

// UI objects are placed by the layout pass from their anchored position.
RectTransform* UiRect(GameObject* o) {
    return o->GetComponent<RectTransform>();
}

// Reads the present value in the same form `to` has: scalars in x, vectors whole. An anchored
// position has no depth, so the local z fills the third component.
Vector3 Capture(const TweenData& t) {
    switch (t.kind) {
        case Kind::FadeGroup:
            return {static_cast<CanvasGroup*>(Object::Find(t.liveId))->alpha, 0};
        case Kind::FadeGraphic:
            return {static_cast<Graphic*>(Object::Find(t.liveId))->color.a, 0};
        case Kind::Call:
            return {};
        default:
            break;
    }
    GameObject* o = TargetObject(t);
    Transform& tr = o->transform;
    RectTransform* rt = UiRect(o);
    switch (t.kind) {
        case Kind::Scale:
            return tr.localScale();
        case Kind::ScaleX:
            return {tr.localScale().x, 0};
        case Kind::Move:
            return tr.position();
        case Kind::MoveY:
            return {tr.position().y, 0};
        case Kind::LocalMove:
            return rt ? Vector3(rt->anchoredPosition, tr.localPosition().z) : tr.localPosition();
        case Kind::LocalMoveY:
            return {rt ? rt->anchoredPosition.y : tr.localPosition().y, 0};
        default:
            return {};
    }
}

// Looks the target up again on each call instead of keeping a pointer. On a RectTransform the move
// kinds write only x and y, and z is dropped.
void Apply(const TweenData& t, Vector3 v) {
    switch (t.kind) {
        case Kind::FadeGroup:
            static_cast<CanvasGroup*>(Object::Find(t.liveId))->alpha = v.x;
            return;
        case Kind::FadeGraphic:
            static_cast<Graphic*>(Object::Find(t.liveId))->color.a = v.x;
            return;
        case Kind::Call:
            return;
        default:
            break;
    }
    GameObject* o = TargetObject(t);
    Transform& tr = o->transform;
    RectTransform* rt = UiRect(o);
    switch (t.kind) {
        case Kind::Scale:
            tr.SetLocalScale(v);
            break;
        case Kind::ScaleX: {
            // Reads the other axes now rather than at the start, so changes made to them meanwhile
            // survive.
            Vector3 s = tr.localScale();
            s.x = v.x;
            tr.SetLocalScale(s);
            break;
        }
        case Kind::Move:
            if (rt)
                rt->SetScreenPosition(v.xy());
            else
                tr.SetPosition(v);
            break;
        case Kind::MoveY:
            if (rt) {
                rt->SetScreenPosition({tr.position().x, v.x});
            } else {
                Vector3 p = tr.position();
                p.y = v.x;
                tr.SetPosition(p);
            }
            break;
        case Kind::LocalMove:
            if (rt)
                rt->anchoredPosition = v.xy();
            else
                tr.SetLocalPosition(v);
            break;
        case Kind::LocalMoveY:
            if (rt) {
                rt->anchoredPosition.y = v.x;
            } else {
                Vector3 p = tr.localPosition();
                p.y = v.x;
                tr.SetLocalPosition(p);
            }
            break;
        default:
            break;
    }
}

// Value `progress` (0..1) of the way through leg number `leg`.
Vector3 ValueAt(const TweenData& t, int64_t leg, double progress) {
    // Odd legs of an alternating loop run the curve backwards, ease included. Linear from 0 to 10,
    // leg 1 at progress 0.25 evaluates 0.75 and gives 7.5.
    bool forward = t.loopType == LoopType::Restart || leg % 2 == 0;
    float e = Tweens::Evaluate(t.ease, float(forward ? progress : 1 - progress));
    // e may exceed 1 with OutBack, which carries the value past `to` for a while.
    return t.from + (t.to - t.from) * e;
}

// An alternating tween of 2 legs ends on leg 1, played backwards, and so back at `from`; with 3
// legs it ends at `to`.
Vector3 EndValue(const TweenData& t) {
    // An endless tween has no last leg; it stops on its target value.
    return t.loops < 0 ? t.to : ValueAt(t, t.loops - 1, 1);
}

// Drops it without a callback.
void Drop(TweenData& t) {
    // The record stays in gTweens, so references and indexes held by a running Update remain good.
    t.dead = true;
    gLive.erase(t.id);
}

// Ends it and runs OnComplete, which may start or kill other tweens.
void Finish(TweenData& t) {
    // Dropped before the callback runs, so inside it the handle is already inactive and killing it
    // again cannot complete it twice.
    Drop(t);
    // Moved to a local because the callback may call KillAll, which outside Update frees `t` while
    // the function is still running.
    auto fn = std::move(t.onComplete);
    if (!fn) return;
    // An exception let through would leave Update with gUpdating still set and the remaining
    // tweens not advanced.
    try {
        fn();
    } catch (const std::exception& e) {
        Debug::LogError(std::string("tween completion failed: ") + e.what());
    } catch (...) {
        Debug::LogError("tween completion failed");
    }
}

// Runs when the delay is over, not at creation, so a delayed tween sets off from wherever its
// target is by then.
void Start(TweenData& t) {
    t.started = true;
    t.from = Capture(t);
}

// The caller must have checked Alive. `t` may be dead on return, and its callback has then already
// run.
void Advance(TweenData& t, double dt) {
    if (!t.started) {
        t.delayElapsed += dt;
        if (t.delayElapsed + kTimeEpsilon < t.delay) return;
        // With a delay of 0.5, 0.48 already waited and a frame of 0.03, the tween gets 0.01. The
        // clamp covers a delay accepted a hair early through the epsilon.
        dt = std::max(0.0, t.delayElapsed - t.delay);  // the rest of this frame goes to the tween
        Start(t);
    }
    if (t.kind == Kind::Call) {
        Finish(t);
        return;
    }
    t.elapsed += dt;
    if (t.duration > 0 && t.elapsed + kTimeEpsilon < t.duration) {
        Apply(t, ValueAt(t, t.completedLegs, t.elapsed / t.duration));
        return;
    }
    // One or more legs are over (a zero-length tween does one leg per frame).
    int64_t legs =
        t.duration > 0 ? std::max<int64_t>(1, int64_t((t.elapsed + kTimeEpsilon) / t.duration)) : 1;
    // Only finite tweens can end here. A long frame may cover several legs at once, and those in
    // between are never applied.
    if (t.loops >= 0 && t.completedLegs + legs >= t.loops) {
        t.completedLegs = t.loops;
        Apply(t, EndValue(t));
        Finish(t);
        return;
    }
    t.completedLegs += legs;
    // Keeps the surplus so that loops do not drift. With legs of 0.5 and 1.2 elapsed, 2 legs are
    // done and 0.2 remains, so the third leg is applied at progress 0.4.
    t.elapsed = t.duration > 0 ? std::max(0.0, t.elapsed - double(legs) * t.duration) : 0;
    Apply(t, ValueAt(t, t.completedLegs, t.duration > 0 ? t.elapsed / t.duration : 0));
}

// Only registers the tween: the target is untouched until an Update reaches it, which leaves time
// to chain the setters. A negative duration counts as zero.
Tween Make(Kind kind, ObjectId liveId, ObjectId objectId, Vector3 to, float duration) {
    auto t = std::make_unique<TweenData>();
    t->id = gNextId++;
    t->kind = kind;
    t->liveId = liveId;
    t->objectId = objectId;
    t->to = to;
    t->duration = std::max(0.0f, duration);
    TweenId id = t->id;
    gLive.emplace(id, t.get());
    gTweens.push_back(std::move(t));
    return Tween(id);
}

// A null target is logged and registers nothing; the caller still gets a handle to chain on.
Tween MakeOnObject(const char* what, Kind kind, GameObject* target, Vector3 to, float duration) {
    if (!target) {
        Debug::LogError(std::string("tween ") + what + " without a target");
        return Tween();
    }
    ObjectId id = target->GetInstanceId();
    return Make(kind, id, id, to, duration);
}

}  // namespace

// ---------------------------------------------------------------- Tween

Tween& Tween::SetEase(Ease e) {
    if (TweenData* t = Lookup(_id)) t->ease = e;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    // Ignored once started: Advance no longer looks at the delay, and endingMovingCount would take
    // a running tween for a waiting one.
    if (TweenData* t = Lookup(_id); t && !t->started) t->delay = std::max(0.0f, seconds);
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    if (TweenData* t = Lookup(_id)) {
        // Any negative count means endless and 0 becomes 1. Lowering the count below the legs
        // already done ends the tween when its current leg does.
        t->loops = loops < 0 ? -1 : std::max(1, loops);
        t->loopType = type;
    }
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
    if (TweenData* t = Lookup(_id)) t->onComplete = std::move(fn);
    return *this;
}

Tween& Tween::SetUnscaled(bool unscaled) {
    if (TweenData* t = Lookup(_id)) t->unscaled = unscaled;
    return *this;
}

bool Tween::IsActive() const {
    return Lookup(_id) != nullptr;
}

// With `complete`, jumps to the end value and runs the callback at once. If the target is gone
// there is nothing to write to, and the callback is skipped too.
void Tween::Kill(bool complete) {
    TweenData* t = Lookup(_id);
    if (!t) return;
    if (!complete || !Alive(*t)) {
        Drop(*t);
        return;
    }
    if (t->kind != Kind::Call) {
        // The end value is computed from `from`, which is not captured until the tween starts.
        if (!t->started) Start(*t);
        Apply(*t, EndValue(*t));
    }
    Finish(*t);
}

// ---------------------------------------------------------------- Tweens

namespace Tweens {

Tween ScaleTo(GameObject* target, float uniform, float duration) {
    return ScaleTo(target, Vector3(uniform, uniform, uniform), duration);
}
Tween ScaleTo(GameObject* target, Vector3 to, float duration) {
    return MakeOnObject("ScaleTo", Kind::Scale, target, to, duration);
}
Tween ScaleX(GameObject* target, float to, float duration) {
    return MakeOnObject("ScaleX", Kind::ScaleX, target, {to, 0}, duration);
}
Tween MoveTo(GameObject* target, Vector3 to, float duration) {
    return MakeOnObject("MoveTo", Kind::Move, target, to, duration);
}
Tween MoveY(GameObject* target, float y, float duration) {
    return MakeOnObject("MoveY", Kind::MoveY, target, {y, 0}, duration);
}
Tween LocalMoveTo(GameObject* target, Vector3 to, float duration) {
    return MakeOnObject("LocalMoveTo", Kind::LocalMove, target, to, duration);
}
Tween LocalMoveY(GameObject* target, float y, float duration) {
    return MakeOnObject("LocalMoveY", Kind::LocalMoveY, target, {y, 0}, duration);
}

Tween Fade(CanvasGroup* target, float alpha, float duration) {
    if (!target) {
        Debug::LogError("tween Fade without a target");
        return Tween();
    }
    // Lives as long as the component but is filed under its game object, so KillTarget on that
    // object finds the fade.
    return Make(Kind::FadeGroup, target->GetInstanceId(), target->gameObject().GetInstanceId(), {alpha, 0},
                duration);
}

Tween Fade(Graphic* target, float alpha, float duration) {
    if (!target) {
        Debug::LogError("tween Fade without a target");
        return Tween();
    }
    return Make(Kind::FadeGraphic, target->GetInstanceId(), target->gameObject().GetInstanceId(), {alpha, 0},
                duration);
}

// With an owner, the call is dropped if the owner is gone before it is due. Even 0 seconds waits
// for an Update. KillTarget does not cancel it, as it is filed under no object.
Tween DelayedCall(float seconds, std::function<void()> fn, Component* owner) {
    Tween t = Make(Kind::Call, owner ? owner->GetInstanceId() : 0, 0, {}, 0);
    t.SetDelay(seconds).OnComplete(std::move(fn));
    return t;
}

// Runs no completion callbacks. The records are only marked here, so this can be called from a
// callback during Update.
void KillTarget(GameObject* target) {
    if (!target) return;
    ObjectId id = target->GetInstanceId();
    for (auto& t : gTweens)
        if (!t->dead && t->objectId == id) Drop(*t);
}

void KillAll() {
    for (auto& t : gTweens)
        if (!t->dead) Drop(*t);
    // Erasing during Update would shift the entries under its loop and free the tween being
    // advanced; Update compacts when it is done.
    if (!gUpdating) Compact();
}

int activeCount() {
    return int(gLive.size());
}

// Counts finite animations past their delay, leaving out delayed calls and endless loops. One
// without a delay counts from its creation, before any Update.
int endingMovingCount() {
    int n = 0;
    for (const auto& [id, t] : gLive)
        if (t->kind != Kind::Call && t->loops >= 0 && t->delayElapsed + kTimeEpsilon >= t->delay) ++n;
    return n;
}

void Update(float scaledDeltaTime, float unscaledDeltaTime) {
    gUpdating = true;
    // Tweens started by completion callbacks wait for the next frame.
    size_t n = gTweens.size();
    for (size_t i = 0; i < n; ++i) {
        TweenData& t = *gTweens[i];
        // An earlier tween's callback may have killed this one in the same frame.
        if (t.dead) continue;
        if (!Alive(t)) {
            Drop(t);
            continue;
        }
        Advance(t, t.unscaled ? unscaledDeltaTime : scaledDeltaTime);
    }
    gUpdating = false;
    Compact();
}

// Input outside 0..1 is clamped, and each curve runs from 0 to 1 up to float rounding. An ease not
// listed here acts as Linear.
float Evaluate(Ease e, float t) {
    constexpr float kPi = 3.14159265358979323846f;
    t = std::clamp(t, 0.0f, 1.0f);
    switch (e) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            float u = 1 - t;
            return 1 - u * u * u;
        }
        case Ease::InOutCubic: {
            float u = 1 - t;
            // Both halves meet at 0.5: 4 * 0.125 from the left, 1 - 4 * 0.125 from the right.
            return t < 0.5f ? 4 * t * t * t : 1 - 4 * u * u * u;
        }
        case Ease::OutBack: {
            // Overshoots by about 10% before settling.
            constexpr float c1 = 1.70158f, c3 = c1 + 1;
            // u runs from -1 to 0. The result passes 1 at about t = 0.37 and comes back down to it
            // at t = 1.
            float u = t - 1;
            return 1 + c3 * u * u * u + c1 * u * u;
        }
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
    }
    return t;
}

}  // namespace Tweens
