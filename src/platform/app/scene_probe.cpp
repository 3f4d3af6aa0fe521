#include "platform/app/scene_probe.h"

#include <algorithm>

#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace SceneProbe {

Rect ScreenRectOf(const GameObject& o) {
    if (auto* rt = o.GetComponent<RectTransform>()) return rt->ScreenRect();  // lays out its own path
    Camera* cam = Camera::main();
    if (auto* sr = o.GetComponent<SpriteRenderer>(); sr && cam) {
        Bounds b = sr->bounds();
        Vector3 a = cam->WorldToScreenPoint(b.min()), c = cam->WorldToScreenPoint(b.max());
        return {std::min(a.x, c.x), std::min(a.y, c.y), std::abs(c.x - a.x), std::abs(c.y - a.y)};
    }
    Vector3 p = o.transform.position();
    if (cam) p = cam->WorldToScreenPoint(p);
    return {p.x, p.y, 0, 0};
}

std::optional<std::string> TextOf(const GameObject& o) {
    if (auto* t = o.GetComponent<Text>()) return t->text;
    if (auto* t = o.GetComponentInChildren<Text>(false)) return t->text;
    return std::nullopt;
}

}  // namespace SceneProbe
