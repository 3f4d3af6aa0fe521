/*
 * Turns anchors and canvas settings into transform positions, and gathers the graphics to draw in
 * back-to-front order. Sizes flow down from the screen: a root canvas takes its size from the
 * scale factor, and each rectangle derives its own from its parent's. LayoutAll compares the scene
 * with what LayoutRegistry remembered and redoes either the moved subtrees or everything.
 * ScreenRect and SetScreenPosition lay out a single path when a current answer is needed between
 * passes. The UiOrder functions then walk the same tree for drawing, group alpha, hit permission
 * and clipping.
 */
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/render/render.h"
#include "platform/ui/ui_internal.h"

// ---------------------------------------------------------------- Canvas

namespace {
// Includes nested canvases, so loops that place or draw have to test IsRootCanvas.
std::vector<Canvas*> gCanvases;  // creation order

Vector2 Mul(Vector2 a, Vector2 b) {
    return {a.x * b.x, a.y * b.y};
}

// The canvas's own rectangle: the whole screen, in canvas units.
Vector2 CanvasSize(const Canvas& c) {
    float s = c.scaleFactor();
    return {float(Screen::width()) / s, float(Screen::height()) / s};
}

// Rectangle (relative to the pivot) that a child's anchors refer to; an
// object without a RectTransform offers an empty one at its origin.
Rect ParentRect(const GameObject& o) {
    GameObject* p = o.parent();
    if (!p) return {};
    if (auto* rt = p->GetComponent<RectTransform>()) return rt->rect();
    return {};
}

// The point anchoredPosition is measured from: the pivot's share of the way between the anchors,
// in the parent's local units. With a parent rect from x -540 to 540, anchors 0 and 1 and pivot
// 0.5 give 0; both anchors at 0 give -540, the left edge.
Vector2 AnchorReference(const RectTransform& rt, Rect parent) {
    Vector2 span = rt.anchorMax - rt.anchorMin;
    Vector2 a = rt.anchorMin + Mul(span, rt.pivot);
    return {parent.x + parent.width * a.x, parent.y + parent.height * a.y};
}

// Centres the canvas on the screen and scales it by the factor CanvasSize divided by, so its
// rectangle covers the screen exactly. Values set by hand on the anchors, position, scale or
// rotation are overwritten; only z is kept.
void PlaceCanvas(Canvas& c) {
    auto* rt = c.GetComponent<RectTransform>();
    float s = c.scaleFactor();
    Vector2 size = CanvasSize(c);
    if (rt) {
        rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 0.5f};
        rt->anchoredPosition = {};
        rt->sizeDelta = size;
    }
    Transform& t = c.transform();
    Vector3 want{float(Screen::width()) / 2, float(Screen::height()) / 2, t.position().z};
    if (!(t.position() == want)) t.SetPosition(want);
    Vector3 scale{s, s, 1};
    if (!(t.localScale() == scale)) t.SetLocalScale(scale);
    if (t.localRotation() != 0) t.SetLocalRotation(0);
}

// Places one rectangle in its parent's; returns its own.
Rect Place(RectTransform* rt, Rect parent) {
    GameObject& o = rt->gameObject();
    Vector2 ref = AnchorReference(*rt, parent);
    // Stretched anchors add their share of the parent: sizeDelta -40 with anchors 0 and 1 in a
    // parent 1000 wide gives 960.
    Vector2 size = rt->sizeDelta + Mul(rt->anchorMax - rt->anchorMin, {parent.width, parent.height});
    Vector3 pos{ref.x + rt->anchoredPosition.x, ref.y + rt->anchoredPosition.y,
                o.transform.localPosition().z};
    if (!(o.transform.localPosition() == pos)) o.transform.SetLocalPosition(pos);
    return {-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y};
}

Rect LayoutOne(GameObject& o, Rect parent) {
    auto* rt = o.GetComponent<RectTransform>();
    return rt ? Place(rt, parent) : Rect{};
}

// Lays out just the path from the root canvas down to `o`, so one object's
// screen box is current between layout passes.
void LayoutPath(GameObject& o) {
    std::vector<GameObject*> path;
    Canvas* root = nullptr;
    for (GameObject* g = &o; g; g = g->parent()) {
        path.push_back(g);
        if (auto* c = g->GetComponent<Canvas>(); c && IsRootCanvas(*c)) {
            root = c;
            break;
        }
    }
    // Without a root canvas above there is no screen size to start from, so the transforms stay as
    // they are.
    if (!root) return;
    PlaceCanvas(*root);
    Rect r = root->GetComponent<RectTransform>()->rect();
    // The path was collected upwards, so it is walked in reverse, parents first. The root comes
    // first and is skipped because PlaceCanvas has just placed it.
    for (auto it = path.rbegin() + 1; it != path.rend(); ++it) r = LayoutOne(**it, r);
}
}  // namespace

// Every RectTransform, and what the last layout pass saw, so a frame where
// nothing moved skips the pass. Never destroyed: rectangles may outlive
// statics at exit.
struct LayoutRegistry {
    std::vector<RectTransform*> rects;
    bool dirty = true;  // a rectangle or canvas came or went
    int screenW = -1, screenH = -1;
    uint64_t reparents = 0;
    // What a full pass left on a root canvas. A later difference, such as a new reference
    // resolution or a scale set by hand, forces another full pass.
    struct CanvasState {
        const Canvas* canvas;
        Vector2 reference;
        Vector3 position, scale;
        float rotation;
    };
    std::vector<CanvasState> canvases;  // the root canvases

    static LayoutRegistry& Get() {
        static LayoutRegistry* r = new LayoutRegistry;
        return *r;
    }
    void Add(RectTransform* rt) {
        rt->_registryIndex = rects.size();
        rects.push_back(rt);
        dirty = true;
    }
    // Removes in constant time by moving the last rectangle into the gap. Removing A from A, B, C
    // leaves C, B, and C's stored index becomes 0. The order of rects therefore carries no
    // meaning.
    void Remove(RectTransform* rt) {
        size_t i = rt->_registryIndex;
        rects[i] = rects.back();
        rects[i]->_registryIndex = i;
        rects.pop_back();
        dirty = true;
    }
    static CanvasState StateOf(const Canvas& c) {
        const Transform& t = c.transform();
        return {&c, c.referenceResolution, t.position(), t.localScale(), t.localRotation()};
    }
    static bool Same(const CanvasState& a, const CanvasState& b) {
        return a.canvas == b.canvas && a.reference == b.reference && a.position == b.position &&
               a.scale == b.scale && a.rotation == b.rotation;
    }
    // Compares with the values stored by Remember. The z of the position is left out because Place
    // keeps whatever z it finds.
    static bool Same(const RectTransform& rt) {
        const RectTransform::LaidOut& l = rt._laid;
        Vector3 p = rt.transform().localPosition();
        return l.anchorMin == rt.anchorMin && l.anchorMax == rt.anchorMax && l.pivot == rt.pivot &&
               l.anchoredPosition == rt.anchoredPosition && l.sizeDelta == rt.sizeDelta &&
               l.parent == rt.gameObject().parent() && l.x == p.x && l.y == p.y;
    }
    // True when everything must be laid out again; otherwise `moved` gets
    // the rectangles whose own values changed.
    bool Changed(std::vector<RectTransform*>& moved) const;
    // Number of the latest full pass. Rectangles start with 0 and the first full pass is 1, so a
    // rectangle that no pass has reached does not match it.
    uint64_t pass = 0;
    // Places the children of `o` and all below them, noting each one's rectangle.
    void LayoutChildren(GameObject& o, Rect parent) {
        for (GameObject* child : o.children()) {
            RectTransform* rt = child->GetComponent<RectTransform>();
            Rect r = rt ? Place(rt, parent) : Rect{};
            // The stored rectangle lets LayoutSubtree start from the parent's result without
            // climbing to the root; the stamp shows that the object was reached from a root
            // canvas.
            if (rt) rt->_laid.rect = r, rt->_laid.pass = pass;
            LayoutChildren(*child, r);
        }
    }
    void LayoutSubtree(RectTransform& rt);
    void Remember();
    void Remember(RectTransform& rt);
};

// Searching from the parent keeps the canvas itself out of the search.
bool IsRootCanvas(const Canvas& c) {
    GameObject* p = c.gameObject().parent();
    return !p || !p->GetComponentInParent<Canvas>();
}

// The smaller ratio wins, so the whole reference area fits. A reference of 1080 x 2640 on a 1080 x
// 1320 screen gives min(1, 0.5) = 0.5 and a canvas of 2160 x 2640 units. The result is above zero
// even for an empty screen or reference, which lets CanvasSize divide by it.
float Canvas::scaleFactor() const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    float s = std::min(float(Screen::width()) / referenceResolution.x,
                       float(Screen::height()) / referenceResolution.y);
    return s > 0 ? s : 1;
}

void Canvas::OnCreate() {
    // LayoutPath and LayoutAll use the root canvas's RectTransform without a null test, so it has
    // to exist from here on.
    if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
    gCanvases.push_back(this);
    LayoutRegistry::Get().dirty = true;
    if (IsRootCanvas(*this)) PlaceCanvas(*this);
}

void Canvas::OnDestroy() {
    gCanvases.erase(std::remove(gCanvases.begin(), gCanvases.end(), this), gCanvases.end());
    // The full pass this forces also rebuilds the remembered canvas list without this pointer.
    LayoutRegistry::Get().dirty = true;
}

std::vector<Canvas*> Canvas::All() {
    std::vector<Canvas*> out = gCanvases;
    // Backdrop canvases come first, then lower sorting orders. The stable sort keeps creation
    // order among equals.
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        if (a->drawBehindWorld != b->drawBehindWorld) return a->drawBehindWorld;
        return a->sortingOrder < b->sortingOrder;
    });
    return out;
}

// ---------------------------------------------------------------- RectTransform

RectTransform::RectTransform() {
    LayoutRegistry::Get().Add(this);
}

RectTransform::~RectTransform() {
    LayoutRegistry::Get().Remove(this);
}

// Insets left 10 and right 30 with pivot 0.5 give sizeDelta.x = -40 and anchoredPosition.x = 10 -
// 20 = -10. In a parent spanning -500 to 500 the rectangle then runs from -490 to 470. The pivot
// is read here, so set it before the call.
void RectTransform::Stretch(float l, float b, float r, float t) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {-(l + r), -(b + t)};
    anchoredPosition = {l + sizeDelta.x * pivot.x, b + sizeDelta.y * pivot.y};
}

// Worked out from the anchors on each call, climbing through ParentRect as far as the parents have
// rectangles, so it is current without a layout pass. A root canvas ignores its sizeDelta and
// answers from the screen.
Vector2 RectTransform::size() const {
    if (auto* c = GetComponent<Canvas>(); c && IsRootCanvas(*c)) return CanvasSize(*c);
    Rect p = ParentRect(gameObject());
    return sizeDelta + Mul(anchorMax - anchorMin, {p.width, p.height});
}

Rect RectTransform::rect() const {
    Vector2 s = size();
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

Rect RectTransform::ScreenRect() const {
    // The corners go through the transforms, which may be stale since the last pass. This const
    // method therefore can move objects on the path.
    LayoutPath(gameObject());
    Rect r = rect();
    const Transform& t = transform();
    Vector3 corners[4] = {t.TransformPoint({r.x, r.y, 0}), t.TransformPoint({r.xMax(), r.y, 0}),
                          t.TransformPoint({r.x, r.yMax(), 0}), t.TransformPoint({r.xMax(), r.yMax(), 0})};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    // Rotation can make any corner the outermost one, so all four are compared. A 100 x 40
    // rectangle turned by 90 degrees at scale 1 gives a 40 x 100 box.
    for (const auto& c : corners) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// The reverse of Place: the screen point is taken into the parent's local space and the anchor
// reference subtracted. The parent's path is laid out first, or the conversion would use old
// transforms. The local position is written as well, so the move shows before the next pass.
void RectTransform::SetScreenPosition(Vector2 screen) {
    if (GameObject* p = gameObject().parent()) LayoutPath(*p);
    Transform* parent = transform().parent();
    Vector3 local = parent ? parent->InverseTransformPoint(Vector3(screen)) : Vector3(screen);
    Vector2 ref = AnchorReference(*this, ParentRect(gameObject()));
    anchoredPosition = local.xy() - ref;
    transform().SetLocalPosition({local.x, local.y, transform().localPosition().z});
}

// Tests for whole-scene changes come before the scan of every rectangle. When the result is true,
// moved may be partly filled and the caller ignores it.
bool LayoutRegistry::Changed(std::vector<RectTransform*>& moved) const {
    if (dirty || screenW != Screen::width() || screenH != Screen::height() ||
        reparents != Scene::Get().reparentCount())
        return true;
    size_t roots = 0;
    for (const Canvas* c : gCanvases) {
        if (!IsRootCanvas(*c)) continue;
        // Both lists follow creation order, so root canvases are compared by position; a replaced
        // or added one shows up as a mismatch.
        if (roots >= canvases.size() || !Same(canvases[roots], StateOf(*c))) return true;
        ++roots;
    }
    // Catches a list that became shorter while the remaining canvases still matched.
    if (roots != canvases.size()) return true;
    for (RectTransform* rt : rects) {
        if (Same(*rt)) continue;
        // A root canvas's own rectangle is placed from the screen: a full pass puts it back.
        if (auto* c = rt->GetComponent<Canvas>(); c && IsRootCanvas(*c)) return true;
        moved.push_back(rt);
    }
    return false;
}

// Stores the inputs and the resulting position only; the rectangle and pass number are written by
// the code that places it.
void LayoutRegistry::Remember(RectTransform& rt) {
    RectTransform::LaidOut& l = rt._laid;
    Vector3 p = rt.transform().localPosition();
    l.anchorMin = rt.anchorMin, l.anchorMax = rt.anchorMax, l.pivot = rt.pivot;
    l.anchoredPosition = rt.anchoredPosition, l.sizeDelta = rt.sizeDelta;
    l.parent = rt.gameObject().parent();
    l.x = p.x, l.y = p.y;
}

// Has to run after placing. Taken earlier, the stored positions would differ from the ones the
// pass writes, and the next frame would see those rectangles as moved.
void LayoutRegistry::Remember() {
    dirty = false;
    screenW = Screen::width(), screenH = Screen::height();
    reparents = Scene::Get().reparentCount();
    canvases.clear();
    for (const Canvas* c : gCanvases)
        if (IsRootCanvas(*c)) canvases.push_back(StateOf(*c));
    // Rectangles outside any canvas are included, or Changed would keep reporting them.
    for (RectTransform* rt : rects) Remember(*rt);
}

// A rectangle's place depends only on its parent's rectangle, not on its
// siblings: one that moved on its own is placed with its subtree alone.
void LayoutRegistry::LayoutSubtree(RectTransform& rt) {
    if (rt._laid.pass == pass) {
        GameObject& o = rt.gameObject();
        RectTransform* up = o.parent() ? o.parent()->GetComponent<RectTransform>() : nullptr;
        // If the parent moved too and comes later in the list, its rectangle here is still the old
        // one; the parent's own turn then places this object again with the new one.
        Rect r = Place(&rt, up ? up->_laid.rect : Rect{});
        rt._laid.rect = r;
        LayoutChildren(o, r);
        // LayoutChildren may have moved descendants, so their records are refreshed too. The walk
        // passes through objects without a RectTransform to reach rectangles below them. The
        // lambda receives itself as an argument because it cannot name itself.
        auto remember = [&](auto& self, GameObject& g) -> void {
            if (auto* child = g.GetComponent<RectTransform>()) Remember(*child);
            for (GameObject* c : g.children()) self(self, *c);
        };
        remember(remember, o);
    } else {
        Remember(rt);  // not on a canvas: nothing places it
    }
}

void RectTransform::LayoutAll() {
    LayoutRegistry& registry = LayoutRegistry::Get();
    // Static so that its storage is reused from frame to frame.
    static std::vector<RectTransform*> moved;
    moved.clear();
    if (!registry.Changed(moved)) {
        // A moved rectangle inside another moved one is laid out twice, harmlessly.
        for (RectTransform* rt : moved) registry.LayoutSubtree(*rt);
        return;
    }
    // Raised before placing, so rectangles this pass does not reach keep an older number and
    // LayoutSubtree leaves their positions alone.
    ++registry.pass;
    for (Canvas* c : gCanvases) {
        if (!IsRootCanvas(*c)) continue;
        PlaceCanvas(*c);
        RectTransform* rt = c->GetComponent<RectTransform>();
        rt->_laid.rect = rt->rect();
        rt->_laid.pass = registry.pass;
        registry.LayoutChildren(c->gameObject(), rt->_laid.rect);
    }
    registry.Remember();
}

// ---------------------------------------------------------------- Graphic, Text

Canvas* Graphic::canvas() const {
    return gameObject().GetComponentInParent<Canvas>();
}

// Climbs to the outermost canvas because PlaceCanvas applies a scale to root canvases only; a
// nested canvas's own factor has no effect on the screen. Without a canvas the scale is 1.
float Graphic::rootScale() const {
    Canvas* c = canvas();
    for (Canvas* up = c; up;
         up = up->gameObject().parent() ? up->gameObject().parent()->GetComponentInParent<Canvas>() : nullptr)
        c = up;
    float s = c ? c->scaleFactor() : 1;
    return s > 0 ? s : 1;
}

void Graphic::OnCreate() {
    if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

namespace {
// Starts at the same code as Localization's fallback, so fonts and texts agree before the first
// SetLocale.
std::string gDefaultLocale = "en";
}
// Copies plain text and link words to the shown text, recording byte offsets there. For "go ", a
// link around "here", then " now", the shown text is "go here now" and the link covers bytes 3 to
// 7, end excluded.
LinkedText ParseTextLinks(const std::string& text) {
    static constexpr std::string_view OPEN = "<link=\"", CLOSE = "</link>";
    LinkedText out;
    size_t at = 0;
    while (at < text.size()) {
        size_t open = text.find(OPEN, at);
        // A failed search passes npos on through the later ones, so the single test on close
        // covers a missing opening, id end or closing mark.
        size_t idEnd = open == std::string::npos ? open : text.find("\">", open + OPEN.size());
        size_t close = idEnd == std::string::npos ? idEnd : text.find(CLOSE, idEnd + 2);
        if (close == std::string::npos) break;
        out.shown += text.substr(at, open - at);
        TextLink link{text.substr(open + OPEN.size(), idEnd - open - OPEN.size()), out.shown.size(), 0};
        out.shown += text.substr(idEnd + 2, close - idEnd - 2);
        link.end = out.shown.size();
        out.links.push_back(std::move(link));
        at = close + CLOSE.size();
    }
    // Appends what follows the last complete link, including an incomplete mark, unchanged. A text
    // ending in a link adds an empty string.
    out.shown += text.substr(std::min(at, text.size()));
    return out;
}

void Text::SetDefaultLocale(const std::string& code) {
    gDefaultLocale = code;
}
const std::string& Text::defaultLocale() {
    return gDefaultLocale;
}

// ---------------------------------------------------------------- draw order

namespace UiOrder {

namespace {
// Parents come before their children and siblings in order, so later graphics cover earlier ones.
// An inactive object hides its whole subtree, a disabled graphic only itself.
void Walk(GameObject& o, std::vector<Graphic*>& out) {
    if (!o.activeSelf()) return;
    for (auto& c : o.components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->isActiveAndEnabled()) out.push_back(g);
    for (GameObject* child : o.children()) Walk(*child, out);
}

Rect Intersect(Rect a, Rect b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    // Rectangles that do not overlap give a size of zero, not a negative one: spans 0 to 10 and 20
    // to 30 give width 0.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// The state from above is passed by value, so groups and masks found here affect this object and
// its descendants but not its siblings. Both are applied before the object's own graphics are
// collected, because they cover those as well. Nested alphas multiply: 0.5 inside 0.5 gives 0.25.
void WalkDrawn(GameObject& o, Drawn above, std::vector<Drawn>& out) {
    if (!o.activeSelf()) return;
    for (auto& c : o.components())
        if (auto* cg = GameObject::As<CanvasGroup>(c.get()); cg && cg->isActiveAndEnabled())
            above.groupAlpha *= cg->alpha;
    if (auto* mask = o.GetComponent<RectMask2D>(); mask && mask->isActiveAndEnabled())
        if (auto* rt = o.GetComponent<RectTransform>()) {
            Rect r = rt->ScreenRect();
            // The first mask sets the clip; a nested one can only narrow it.
            above.clip = above.clipped ? Intersect(above.clip, r) : r;
            above.clipped = true;
        }
    for (auto& c : o.components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->isActiveAndEnabled()) {
            above.graphic = g;
            out.push_back(above);
        }
    for (GameObject* child : o.children()) WalkDrawn(*child, above, out);
}
}  // namespace

void CollectDrawn(bool behindWorld, std::vector<Drawn>& out) {
    out.clear();
    for (Canvas* c : Canvas::All()) {
        // Nested canvases are skipped because the walk from their root reaches them; starting
        // there too would list their graphics twice.
        if (c->drawBehindWorld != behindWorld || !IsRootCanvas(*c) || !c->isActiveAndEnabled()) continue;
        float scale = c->scaleFactor();
        Drawn top{nullptr, 1, false, {}, scale > 0 ? scale : 1};
        // The walk begins at the canvas, so groups and masks on objects above it have to be
        // gathered separately.
        if (const GameObject* p = c->gameObject().parent()) {
            top.groupAlpha = GroupAlpha(*p);
            top.clipped = ClipRect(*p, top.clip);
        }
        WalkDrawn(c->gameObject(), top, out);
    }
}

// Gives the same graphics in the same order as CollectDrawn, without working out alpha or
// clipping.
void Collect(bool behindWorld, std::vector<Graphic*>& out) {
    out.clear();
    for (Canvas* c : Canvas::All())
        if (c->drawBehindWorld == behindWorld && IsRootCanvas(*c) && c->isActiveAndEnabled())
            Walk(c->gameObject(), out);
}

// Climbs from the object itself to the top and reaches the same product that WalkDrawn builds on
// the way down.
float GroupAlpha(const GameObject& o) {
    float a = 1;
    for (const GameObject* g = &o; g; g = g->parent())
        for (auto* cg : g->GetComponents<CanvasGroup>())
            if (cg->isActiveAndEnabled()) a *= cg->alpha;
    return a;
}

// One enabled group that blocks, on the object or anywhere above it, is enough to refuse; a group
// further in cannot allow hits again.
bool GroupsAllowHits(const GameObject& o) {
    for (const GameObject* g = &o; g; g = g->parent())
        for (auto* cg : g->GetComponents<CanvasGroup>())
            if (cg->isActiveAndEnabled() && !cg->blocksRaycasts) return false;
    return true;
}

// Intersects the enabled masks on the object and its ancestors. When there are none it returns
// false and leaves clip untouched, so callers must check the result before using the rectangle.
bool ClipRect(const GameObject& o, Rect& clip) {
    bool any = false;
    for (const GameObject* g = &o; g; g = g->parent()) {
        auto* mask = g->GetComponent<RectMask2D>();
        auto* rt = g->GetComponent<RectTransform>();
        if (!mask || !rt || !mask->isActiveAndEnabled()) continue;
        Rect r = rt->ScreenRect();
        clip = any ? Intersect(clip, r) : r;
        any = true;
    }
    return any;
}

}  // namespace UiOrder
