/*
 * Turns the first touch into press, release, click and drag calls on scene objects, following one
 * pointer in gPointer. Process picks the step by touch phase: Press finds the hit object and the
 * handlers above it, Move starts and feeds a drag, and Release sends the closing calls and clears
 * the state. Moves and releases count only after a press has set the down flag. RaycastTop decides
 * what lies under a point, for these steps and for Reaches.
 */
#include <algorithm>

#include "platform/scene/input.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_internal.h"

namespace {

// A press becomes a drag once the pointer has moved this far (screen pixels).
constexpr float DRAG_THRESHOLD = 10;

struct PointerState {
    bool down = false;
    // Held as Refs because handlers may destroy these objects while the press lasts; read them
    // again after every Send.
    Ref<GameObject> press;  // took the press: gets the release, and the click if released over it
    Ref<GameObject> drag;   // nearest drag handler above the pressed hit
    bool dragging = false;
    bool eligibleForClick = false;
    Vector2 pressPosition;
};
PointerState gPointer;

template <class I>
bool HasHandler(const GameObject& o) {
    for (auto& c : o.components())
        if (dynamic_cast<I*>(c.get()) && c->isActiveAndEnabled()) return true;
    return false;
}

// The hit object or its nearest ancestor with a live handler of this kind.
template <class I>
GameObject* HandlerUp(GameObject* from) {
    for (GameObject* o = from; o; o = o->parent())
        if (HasHandler<I>(*o)) return o;
    return nullptr;
}

// Calls every handler of this kind on the object; handlers may destroy
// objects or components, so each is looked up again before its call.
template <class I, class F>
void Send(GameObject* o, F&& call) {
    if (!o) return;
    std::vector<Ref<Component>> targets;
    for (auto& c : o->components())
        if (dynamic_cast<I*>(c.get())) targets.push_back(Ref<Component>(c.get()));
    for (auto& ref : targets)
        if (Component* c = ref.get(); c && c->isActiveAndEnabled()) call(*dynamic_cast<I*>(c));
}

PointerEventData EventAt(const Touch& t, GameObject* hovered) {
    PointerEventData e;
    e.pointerId = t.fingerId;
    e.position = t.position;
    e.delta = t.deltaPosition;
    e.pressPosition = gPointer.pressPosition;
    // Read when the event is built, so an event made after a drag has taken over carries no
    // pressed object.
    e.pointerPress = gPointer.press.get();
    e.hovered = hovered;
    e.mouse = t.mouse;
    e.canceled = t.phase == TouchPhase::Canceled;
    return e;
}

void Release(const Touch& t, bool allowClick) {
    GameObject* hit = EventSystem::RaycastTop(t.position);
    PointerEventData e = EventAt(t, hit);
    GameObject* press = gPointer.press.get();
    if (press) {
        Ref<GameObject> hitRef(hit);
        Send<PointerUpHandler>(press, [&](PointerUpHandler& h) { h.OnPointerUp(e); });
        // An up handler may have destroyed the pressed or the hit object.
        bool stillThere = gPointer.press.get() == press && hitRef.get() == hit;
        // The click needs the nearest click handler above the release point to be the pressed
        // object. Releasing over a button's own label still clicks; sliding off the button does
        // not.
        if (allowClick && gPointer.eligibleForClick && stillThere &&
            HandlerUp<PointerClickHandler>(hit) == press)
            Send<PointerClickHandler>(press, [&](PointerClickHandler& h) { h.OnPointerClick(e); });
    }
    if (gPointer.dragging) Send<DragHandler>(gPointer.drag.get(), [&](DragHandler& h) { h.OnEndDrag(e); });
    // Cleared last, since the calls above still read the press, the drag and the click flag.
    gPointer = {};
}

void Press(const Touch& t) {
    GameObject* hit = EventSystem::RaycastTop(t.position);
    gPointer = {};
    gPointer.down = true;
    gPointer.pressPosition = t.position;
    gPointer.eligibleForClick = true;
    // A down handler anywhere above the hit wins over a nearer click handler. Click and up
    // handlers are the fallbacks, so a button without a down handler can still take the press.
    GameObject* target = HandlerUp<PointerDownHandler>(hit);
    if (!target) target = HandlerUp<PointerClickHandler>(hit);
    if (!target) target = HandlerUp<PointerUpHandler>(hit);
    gPointer.press = target;
    gPointer.drag = HandlerUp<DragHandler>(hit);
    PointerEventData e = EventAt(t, hit);
    if (target && HasHandler<PointerDownHandler>(*target))
        Send<PointerDownHandler>(target, [&](PointerDownHandler& h) { h.OnPointerDown(e); });
}

void Move(const Touch& t) {
    GameObject* drag = gPointer.drag.get();
    if (!drag) return;
    PointerEventData e = EventAt(t, EventSystem::RaycastTop(t.position));
    // Measured from the press point, not per move: an offset of (6, 8) is 10 px and starts the
    // drag. After that, moving back does not end it.
    if (!gPointer.dragging && (t.position - gPointer.pressPosition).Magnitude() >= DRAG_THRESHOLD) {
        gPointer.dragging = true;
        Send<DragHandler>(drag, [&](DragHandler& h) { h.OnBeginDrag(e); });
        // A drag that belongs to a parent (a scrolling list) takes the pointer
        // from the pressed child: it is released and will not click.
        GameObject* press = gPointer.press.get();
        if (press && press != drag) {
            Send<PointerUpHandler>(press, [&](PointerUpHandler& h) { h.OnPointerUp(e); });
            gPointer.press = nullptr;
            gPointer.eligibleForClick = false;
        }
    }
    // The drag target is looked up again because OnBeginDrag may have destroyed it, and the event
    // is rebuilt to reflect a press that was just released.
    if (gPointer.dragging)
        Send<DragHandler>(gPointer.drag.get(), [&](DragHandler& h) { h.OnDrag(EventAt(t, e.hovered)); });
}

}  // namespace

GameObject* EventSystem::RaycastTop(Vector2 screen) {
    RectTransform::LayoutAll();
    std::vector<Graphic*> front, back;
    UiOrder::Collect(false, front);
    UiOrder::Collect(true, back);
    // The lists run in drawing order, so walking them backwards meets the topmost graphic first.
    // Canvases in front of the world go before those behind it.
    for (auto* layer : {&front, &back})
        for (auto it = layer->rbegin(); it != layer->rend(); ++it) {
            Graphic* g = *it;
            if (!g->raycastTarget) continue;
            RectTransform* rt = g->rectTransform();
            if (!rt || !UiOrder::GroupsAllowHits(g->gameObject())) continue;
            Vector3 s = g->transform().lossyScale();
            if (std::abs(s.x) < 1e-6f || std::abs(s.y) < 1e-6f) continue;  // collapsed: nothing to hit
            Rect clip;
            if (UiOrder::ClipRect(g->gameObject(), clip) && !clip.Contains(screen)) continue;
            // Testing in the graphic's local space lets turned and scaled graphics use their plain
            // rect.
            Vector3 local = g->transform().InverseTransformPoint(Vector3(screen));
            if (rt->rect().Contains(local.xy())) return &g->gameObject();
        }
    return nullptr;
}

void EventSystem::Process() {
    if (Input::touchCount() == 0) return;
    Touch t = Input::GetTouch(0);
    switch (t.phase) {
        case TouchPhase::Began:
            // A new touch while the last press is still open closes that one first, without a
            // click.
            if (gPointer.down) Release(t, false);
            Press(t);
            break;
        case TouchPhase::Moved:
            if (gPointer.down) Move(t);
            break;
        case TouchPhase::Stationary:
            break;
        case TouchPhase::Ended:
            if (gPointer.down) Release(t, true);
            break;
        case TouchPhase::Canceled:
            if (gPointer.down) Release(t, false);
            break;
    }
}

bool EventSystem::Reaches(const GameObject* o) {
    if (!o || !o->activeInHierarchy()) return false;
    const auto* rt = o->GetComponent<RectTransform>();
    if (!rt) return false;
    // Climbs from the topmost hit, so a child covering the object's centre still counts as
    // reaching it, while an unrelated graphic on top does not.
    for (GameObject* hit = RaycastTop(rt->ScreenCenter()); hit; hit = hit->parent())
        if (hit == o) return true;
    return false;
}

GameObject* EventSystem::currentPress() {
    // Null also while the pointer is down, if nothing took the press or a parent's drag took it
    // over.
    return gPointer.down ? gPointer.press.get() : nullptr;
}

void EventSystem::Reset() {
    // Drops the press silently: no up, click or end-drag call is sent.
    gPointer = {};
}
