/*
 * Finds where scene objects appear on screen, which of several same-named ones is in front, and
 * what their labels say. Everything is read from the live scene on each call; nothing is cached.
 */
#include "platform/app/scene_probe.h"

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <vector>

#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_internal.h"

namespace SceneProbe {

Rect ScreenRectOf(const GameObject& o) {
    if (auto* rt = o.GetComponent<RectTransform>()) return rt->ScreenRect();  // lays out its own path
    Camera* cam = Camera::main();
    if (auto* sr = o.GetComponent<SpriteRenderer>(); sr && cam) {
        Bounds b = sr->bounds();
        // Projection can swap which corner is smaller, hence min for the origin and abs for the
        // size.
        Vector3 a = cam->WorldToScreenPoint(b.min()), c = cam->WorldToScreenPoint(b.max());
        return {std::min(a.x, c.x), std::min(a.y, c.y), std::abs(c.x - a.x), std::abs(c.y - a.y)};
    }
    Vector3 p = o.transform.position();
    if (cam) p = cam->WorldToScreenPoint(p);
    return {p.x, p.y, 0, 0};
}

GameObject* TopmostActive(const std::string& name) {
    std::vector<GameObject*> found;
    std::function<void(GameObject*)> visit = [&](GameObject* o) {
        if (!o->activeInHierarchy()) return;
        if (o->name == name) found.push_back(o);
        for (GameObject* c : o->children()) visit(c);
    };
    for (GameObject* r : Scene::Get().roots()) visit(r);
    // A single match needs no layout or draw order.
    if (found.size() < 2) return found.empty() ? nullptr : found.front();

    const std::unordered_set<GameObject*> named(found.begin(), found.end());
    // Stands unless a graphic belonging to some match is found below.
    GameObject* top = found.back();
    RectTransform::LayoutAll();
    std::vector<Graphic*> drawn;
    UiOrder::Collect(true, drawn);
    UiOrder::Collect(false, drawn);
    // Later graphics overwrite earlier picks, so the last one drawn wins. The climb stops at the
    // nearest named ancestor, so of two nested matches the inner one is chosen.
    for (Graphic* g : drawn)
        for (GameObject* o = &g->gameObject(); o; o = o->parent())
            if (named.count(o)) {
                top = o;
                break;
            }
    return top;
}

std::optional<std::string> TextOf(const GameObject& o) {
    if (auto* t = o.GetComponent<Text>()) return t->text;
    if (auto* t = o.GetComponentInChildren<Text>(false)) return t->text;
    return std::nullopt;
}

}  // namespace SceneProbe
