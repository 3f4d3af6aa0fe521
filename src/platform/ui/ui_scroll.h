#pragma once
// Vertical scrolling and stacking.
//
// ScrollRect moves `content` inside `viewport` by dragging. Convention: the
// content hangs from the viewport's top edge (anchors and pivot at y = 1),
// so anchoredPosition.y = 0 shows its top and larger values scroll down.
// With `clamped`, y stays within [0, max(0, content height - viewport height)].
//
// VerticalLayoutGroup stacks its active children from the top, each at its
// own height, and can size itself to fit them (a scroll view's content).

#include "platform/ui/ui_controls.h"

class ScrollRect : public Component, public DragHandler {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // null: this object's own rectangle
    bool clamped = true;
    float decelerationRate = 0.135f;  // velocity kept per second after a flick
    bool inertia = true;
    UiEvent<float> onValueChanged;  // the content's y after each move

    float scrollY() const;
    void SetScrollY(float y);  // canvas units, clamped when `clamped`
    float maxScrollY() const;
    // 0 at the top, 1 at the bottom.
    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float t);

    // Content outside the viewport is clipped: the viewport gets a RectMask2D.
    void OnFirstFrame() override;
    void OnBeginDrag(const PointerEventData&) override;
    void OnDrag(const PointerEventData& e) override;
    void OnEndDrag(const PointerEventData&) override;
    void LateUpdate() override;

private:
    RectTransform* Viewport() const;
    float CanvasScale() const;
    bool _dragging = false;
    float _velocity = 0;  // canvas units per second
};

class VerticalLayoutGroup : public Component {
public:
    float spacing = 0;
    float paddingTop = 0, paddingBottom = 0, paddingLeft = 0, paddingRight = 0;
    bool childControlWidth = true;  // children stretch across the width
    bool fitHeight = true;          // sets this object's height to the stack's

    // Places the children now (also done every frame, before layout).
    void Arrange();
    float preferredHeight() const;
    void LateUpdate() override { Arrange(); }
    void OnCreate() override { Arrange(); }
};

// Draws an outline around the Image or Text on the same object while enabled.
class Outline : public Component {
public:
    Color effectColor{0, 0, 0, 0.5f};
    float effectDistance = 2;  // canvas units

    void OnEnable() override;
    void OnDisable() override;
};
