/*
 * A drag moves the content through SetScrollY and records a velocity, which LateUpdate plays out
 * after release. SetScrollY is where the range is enforced and the event raised, and LateUpdate
 * calls it again each frame to follow size changes. The layout group writes its children's
 * anchors, pivots and positions, and can set the height of its own rectangle. The outline
 * component copies its settings to the graphics beside it.
 */
#include "platform/ui/ui_scroll.h"

#include <algorithm>
#include <cmath>

#include "platform/render/render.h"
#include "platform/scene/time.h"

// ---------------------------------------------------------------- ScrollRect

RectTransform* ScrollRect::Viewport() const {
    if (RectTransform* v = viewport.get()) return v;
    return GetComponent<RectTransform>();
}

void ScrollRect::OnFirstFrame() {
    RectTransform* v = Viewport();
    if (v && !v->GetComponent<RectMask2D>()) v->gameObject().AddComponent<RectMask2D>();
}

float ScrollRect::CanvasScale() const {
    // The nearest canvas at or above this object decides. OnDrag divides by the result, so a scale
    // that is not positive counts as 1.
    for (GameObject* o = &gameObject(); o; o = o->parent())
        if (auto* c = o->GetComponent<Canvas>()) return c->scaleFactor() > 0 ? c->scaleFactor() : 1;
    return 1;
}

float ScrollRect::maxScrollY() const {
    RectTransform* c = content.get();
    RectTransform* v = Viewport();
    if (!c || !v) return 0;
    // Content 800 high in a viewport of 500 scrolls by up to 300. Content shorter than the
    // viewport gives 0, not a negative range.
    return std::max(0.0f, c->size().y - v->size().y);
}

float ScrollRect::scrollY() const {
    RectTransform* c = content.get();
    return c ? c->anchoredPosition.y : 0;
}

void ScrollRect::SetScrollY(float y) {
    RectTransform* c = content.get();
    if (!c) return;
    if (clamped) y = std::clamp(y, 0.0f, maxScrollY());
    // Keeps the check in LateUpdate silent: an unchanged position raises no event.
    if (y == c->anchoredPosition.y) return;
    c->anchoredPosition.y = y;
    onValueChanged.Invoke(y);
}

float ScrollRect::verticalNormalizedPosition() const {
    float m = maxScrollY();
    return m > 0 ? scrollY() / m : 0;
}

void ScrollRect::SetVerticalNormalizedPosition(float t) {
    SetScrollY(std::clamp(t, 0.0f, 1.0f) * maxScrollY());
}

void ScrollRect::OnBeginDrag(const PointerEventData&) {
    _dragging = true;
    // Grabbing content that is still coasting stops it.
    _velocity = 0;
}

// Screen y grows upwards; dragging up moves the content up, showing what is below.
void ScrollRect::OnDrag(const PointerEventData& e) {
    if (!isActiveAndEnabled()) return;
    // The pointer moves in screen pixels, the content in canvas units: 30 pixels at scale 2 move
    // it by 15.
    float dy = e.delta.y / CanvasScale();
    SetScrollY(scrollY() + dy);
    float dt = Time::unscaledDeltaTime();
    // A frame without elapsed time keeps the last velocity. A move of 10 units in 0.02 s gives 500
    // units per second.
    if (dt > 0) _velocity = dy / dt;
}

void ScrollRect::OnEndDrag(const PointerEventData&) {
    _dragging = false;
}

void ScrollRect::LateUpdate() {
    if (!_dragging && inertia && _velocity != 0) {
        float dt = Time::unscaledDeltaTime();
        SetScrollY(scrollY() + _velocity * dt);
        // The power makes the slowdown independent of the frame rate: two half-length frames
        // multiply to the same factor as one whole one. At 0.135, a velocity of 500 falls to 67.5
        // after a second.
        _velocity *= std::pow(decelerationRate, dt);
        // The decay alone would approach zero without a clear end, so coasting stops below 1 unit
        // per second.
        if (std::abs(_velocity) < 1) _velocity = 0;
        Application::KeepFullRate();
    }
    // Content that shrank or grew since the last frame is brought back in range.
    if (clamped) SetScrollY(scrollY());
}

// ---------------------------------------------------------------- VerticalLayoutGroup

float VerticalLayoutGroup::preferredHeight() const {
    float h = paddingTop + paddingBottom;
    int n = 0;
    for (GameObject* child : gameObject().children()) {
        // Must skip the same children as Arrange, or the fitted height would not match the stack.
        if (!child->activeSelf()) continue;
        if (auto* rt = child->GetComponent<RectTransform>()) {
            h += rt->sizeDelta.y;
            ++n;
        }
    }
    // Spacing lies between children: heights 40, 60 and 20 with spacing 10 and paddings of 5 make
    // 10 + 120 + 20 = 150.
    if (n > 1) h += spacing * float(n - 1);
    return h;
}

void VerticalLayoutGroup::Arrange() {
    RectTransform* self = GetComponent<RectTransform>();
    if (!self) return;
    // Its anchors should coincide vertically, so the height is sizeDelta.y.
    if (fitHeight) self->sizeDelta.y = preferredHeight();
    // Offsets run downwards from the top edge, hence negative. With paddingTop 5, a first child 40
    // high and spacing 10, the second child starts at -55.
    float y = -paddingTop;
    for (GameObject* child : gameObject().children()) {
        if (!child->activeSelf()) continue;
        auto* rt = child->GetComponent<RectTransform>();
        if (!rt) continue;
        float h = rt->sizeDelta.y;
        rt->anchorMin = {childControlWidth ? 0.0f : 0.5f, 1};
        rt->anchorMax = {childControlWidth ? 1.0f : 0.5f, 1};
        rt->pivot = {0.5f, 1};
        if (childControlWidth) {
            // With the anchors at both sides, sizeDelta.x is the difference from the parent's
            // width. Paddings of 20 left and 10 right give -30 and a centre shifted by 5, so in a
            // parent 200 wide the child covers 20 to 190.
            rt->sizeDelta.x = -(paddingLeft + paddingRight);
            rt->anchoredPosition = {(paddingLeft - paddingRight) / 2, y};
        } else {
            // Children that keep their own width are centred, and the side paddings do not apply.
            rt->anchoredPosition = {0, y};
        }
        y -= h + spacing;
    }
}

// ---------------------------------------------------------------- Outline

void Outline::OnEnable() {
    // The settings are copied here, so changing effectColor or effectDistance later shows after
    // the next enable.
    if (auto* image = GetComponent<Image>()) {
        image->outlineColor = effectColor;
        image->outlineWidth = effectDistance;
    }
    if (auto* text = GetComponent<Text>()) {
        text->outlineColor = effectColor;
        text->outlineWidth = effectDistance;
    }
}

void Outline::OnDisable() {
    if (auto* image = GetComponent<Image>()) image->outlineWidth = 0;
    if (auto* text = GetComponent<Text>()) text->outlineWidth = 0;
}
