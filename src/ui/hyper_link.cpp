#include "ui/hyper_link.h"

#include "platform/render/render.h"
#include "platform/scene/input.h"

std::optional<std::string> HyperLink::FindLink(Vector2 screen) const {
    auto* rt = GetComponent<RectTransform>();
    if (!rt) return std::nullopt;
    Rect r = rt->ScreenRect();
    if (r.width <= 0 || r.height <= 0) return std::nullopt;
    Vector2 p{(screen.x - r.x) / r.width, (screen.y - r.y) / r.height};
    for (const Link& link : links)
        if (link.region.Contains(p)) return link.id;
    return std::nullopt;
}

void HyperLink::OnPointerClick(const PointerEventData&) {
    if (!isActiveAndEnabled()) return;
    if (auto id = FindLink(Input::mousePosition())) Application::OpenURL(*id);
}
