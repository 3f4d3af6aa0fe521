/*
 * Corrects the content's position in the late update from sizes read once on the first frame, so
 * later changes to the rects' own sizes do not move the limits.
 */
#include "ui/scroll_view_content_controller.h"

#include <algorithm>

void ScrollViewContentController::OnFirstFrame() {
    if (auto* scroll = GetComponent<ScrollRect>()) {
        if (!contentRectTransform) contentRectTransform = scroll->content;
        if (!viewportRectTransform)
            viewportRectTransform =
                scroll->viewport ? scroll->viewport : Ref<RectTransform>(GetComponent<RectTransform>());
    }
    if (RectTransform* c = contentRectTransform.get()) contentSize = c->sizeDelta;
    if (RectTransform* v = viewportRectTransform.get()) viewportSize = v->sizeDelta;
}

void ScrollViewContentController::LateUpdate() {
    RectTransform* content = contentRectTransform.get();
    if (!content) return;
    float y = std::min(content->anchoredPosition.y, 0.0f);
    // With content 3000 and viewport 2000, y = -1200 becomes -1000. This check runs last, so
    // content shorter than the viewport gets a positive y: 500 in 800 gives 300.
    if (contentSize.y + y < viewportSize.y) y = viewportSize.y - contentSize.y;
    content->anchoredPosition = {content->anchoredPosition.x, y};
}
