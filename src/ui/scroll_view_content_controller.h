#pragma once
// Keeps a scroll view's content from being dragged past its ends: the
// content's y stays within [viewport height - content height, 0], taking the
// sizes once on the first frame. For a content anchored at the viewport's
// bottom; use it with a ScrollRect that is not clamped itself.

#include "platform/ui/ui_scroll.h"

class ScrollViewContentController : public Component {
public:
    // Template values (taken from the ScrollRect on this object when unset).
    Ref<RectTransform> contentRectTransform;
    Ref<RectTransform> viewportRectTransform;
    Vector2 contentSize;
    Vector2 viewportSize;

    void OnFirstFrame() override;
    void LateUpdate() override;
};
