// The frame's draw passes over the Gfx primitives: what is drawn, in which
// order, and the textures made for labels and rounded panels.

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "platform/render/gfx_internal.h"
#include "platform/render/graphics.h"
#include "platform/render/render.h"
#include "platform/render/sprite_internal.h"
#include "platform/render/text_internal.h"
#include "platform/scene/log.h"
#include "platform/ui/draw_pass.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_internal.h"

namespace {

// ---------------------------------------------------------------- texture caches

struct CachedText {
    // Both textures hold coverage only. The request carries no colour, so recolouring or fading a
    // label reuses the same entry and only the tint given to DrawQuad changes.
    SDL_Texture* fill = nullptr;
    SDL_Texture* outline = nullptr;
    // Size of the fill in pixels. The outline texture is larger by outlinePx on every side.
    int width = 0, height = 0, outlinePx = 0;
    int pixelSize = 0, splitWords = 0;
    bool overflows = false;  // larger than its box even after shrinking
    // Gfx::generation() when the textures were made. An entry from another generation counts as a
    // miss, and its number must be handed back when the textures are destroyed.
    uint32_t generation = 0;
    int64_t lastUsed = 0;
};
// Keyed by TextRequest::CacheKey(). TextTexture returns pointers into this map; adding entries
// keeps them valid, while Trim and Clear end them.
std::unordered_map<std::string, CachedText> gTexts;

struct CachedShape {
    SDL_Texture* texture = nullptr;
    uint32_t generation = 0;
    int64_t lastUsed = 0;
};
// The key uses the size and radius after clamping. A panel whose size animates adds one entry per
// whole-pixel size until Trim drops the unused ones.
std::map<std::tuple<int, int, int, int>, CachedShape> gShapes;  // w, h, radius, ring width (0: filled)

std::vector<Text::Unfit> gUnfit;     // of the frame being drawn
// Neither Trim nor Clear empties this, so a label rendered again from the same request is not
// reported twice.
std::set<std::string> gUnfitLogged;  // request keys already reported

// Leaves the pointers in the entry as they were, so the caller must erase or overwrite it straight
// after.
void Free(const CachedText& t) {
    Gfx::DestroyTexture(t.fill, t.generation);
    Gfx::DestroyTexture(t.outline, t.generation);
}

// Gives null when the engine renders no fill, and such a result is not cached. Otherwise the
// pointer stays good until Trim or Clear removes the entry.
const CachedText* TextTexture(const TextRequest& req) {
    std::string key = req.CacheKey();
    auto it = gTexts.find(key);
    if (it != gTexts.end() && it->second.generation == Gfx::generation()) {
        it->second.lastUsed = Gfx::frame();
        return &it->second;
    }
    TextImage img = TextEngine::Render(req);
    if (img.fill.empty()) return nullptr;
    CachedText c;
    c.width = img.width, c.height = img.height, c.outlinePx = img.outlinePx;
    c.pixelSize = img.pixelSize, c.splitWords = img.splitWords;
    // A box side of 0 sets no limit on that axis. With a 200 px wide box, an image 210 px wide
    // overflows; with width 0 it does not.
    c.overflows =
        (req.boxWidth > 0 && img.width > req.boxWidth) || (req.boxHeight > 0 && img.height > req.boxHeight);
    c.fill = Gfx::CreateAlphaTexture(img.fill.data(), img.width, img.height);
    // The outline bitmap has a margin on all four sides: a 100x20 fill with outlinePx 3 needs
    // 106x26.
    if (!img.outline.empty())
        c.outline = Gfx::CreateAlphaTexture(img.outline.data(), img.width + 2 * img.outlinePx,
                                            img.height + 2 * img.outlinePx);
    c.generation = Gfx::generation();
    c.lastUsed = Gfx::frame();
    // Only an entry of an older generation gets here with a valid iterator. Its textures must go
    // before the assignment below overwrites the last pointers to them.
    if (it != gTexts.end()) Free(it->second);
    return &(gTexts[key] = c);
}

// Coverage of a rounded rectangle at a pixel centre (signed distance, 1 px
// of anti-aliasing).
float RoundedCoverage(float px, float py, float w, float h, float r) {
    // qx and qy measure how far the point lies beyond the rectangle shrunk by r on each side, so a
    // corner becomes a circle of radius r around the shrunk corner. For a 10x10 shape with r 3,
    // the point (1.5, 0.5) gives qx 1.5 and qy 2.5.
    float qx = std::abs(px - w / 2) - (w / 2 - r), qy = std::abs(py - h / 2) - (h / 2 - r);
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    float d = outside + std::min(std::max(qx, qy), 0.0f) - r;
    // Negative d is inside. The point (1.5, 0.5) above has d = 2.915 - 3 = -0.085, so its coverage
    // is 0.585; a straight edge's outermost pixel centre has d = -0.5 and is fully covered.
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

SDL_Texture* ShapeTexture(int w, int h, int radius, int ring) {
    // Clamping comes before the key is built, so sizes that end up equal share a texture. A panel
    // beyond the limit gets a smaller texture, which its quad stretches to full size.
    w = std::clamp(w, 1, Gfx::MAX_TEXTURE_SIDE), h = std::clamp(h, 1, Gfx::MAX_TEXTURE_SIDE);
    // The radius stops at half the shorter side: 40x20 with radius 30 becomes 10, a pill.
    radius = std::clamp(radius, 0, std::min(w, h) / 2);
    auto key = std::make_tuple(w, h, radius, ring);
    // Inserts an empty entry for a new key; its null texture then fails the check below and the
    // shape is built in place.
    CachedShape& c = gShapes[key];
    if (c.texture && c.generation == Gfx::generation()) {
        c.lastUsed = Gfx::frame();
        return c.texture;
    }
    std::vector<uint8_t> alpha(size_t(w) * h);
    // The hole's corners share their centres with the outer ones, which keeps the ring equally
    // thick around the bend: radius 12 with ring 3 leaves a hole of radius 9.
    float ri = std::max(0.0f, float(radius - ring));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float a = RoundedCoverage(x + 0.5f, y + 0.5f, float(w), float(h), float(radius));
            // The ring is the full shape minus the same shape inset by ring. When two rings would
            // meet there is no hole and the shape stays filled, as with width 10 and ring 5.
            if (ring > 0 && w > 2 * ring && h > 2 * ring)
                a -= RoundedCoverage(x + 0.5f - ring, y + 0.5f - ring, float(w - 2 * ring),
                                     float(h - 2 * ring), ri);
            alpha[size_t(y) * w + x] = uint8_t(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
        }
    c.texture = Gfx::CreateAlphaTexture(alpha.data(), w, h);
    c.generation = Gfx::generation();
    c.lastUsed = Gfx::frame();
    return c.texture;
}

// ---------------------------------------------------------------- world

void DrawSprite(const Camera& cam, const SpriteRenderer& sr, Rect view) {
    if (sr.color.a <= 0) return;
    const Transform& t = sr.transform();
    Vector3 scale = t.lossyScale();
    // orthographicSize is half the view's height in world units: a view 1080 px high with size 5
    // gives 108 px per unit. A size of 0 or less gives 0 and avoids the division.
    float ppu = cam.orthographicSize > 0 ? view.height / (2 * cam.orthographicSize) : 0;
    Vector2 size = sr.sprite.size();
    Vector2 px{std::abs(size.x * scale.x) * ppu, std::abs(size.y * scale.y) * ppu};
    // A pop stretches the texture of the true size: rasterising the vector
    // image at a new size every frame of it would cost far more.
    float pop = sr.drawScale > 0 ? sr.drawScale : 1;
    Vector2 center = cam.WorldToScreenPoint(t.position()).xy();
    // Half the diagonal bounds a quad of size px at every angle: 30x40 gives 25. Only sprites
    // wholly outside the view are skipped; the clip set in DrawWorld trims the rest.
    float reach = std::hypot(px.x, px.y) / 2;
    if (center.x + reach < view.x || center.x - reach > view.xMax() || center.y + reach < view.y ||
        center.y - reach > view.yMax())
        return;
    SDL_Texture* tex = nullptr;
    if (!sr.sprite.isSolid()) {
        tex = SpriteCache::TextureFor(sr.sprite, px);
        if (!tex) return;
    }
    if (pop != 1) px = {px.x * pop, px.y * pop};
    // px is built from absolute scales, so mirroring travels as flags. flipX together with a
    // negative x scale cancels out.
    Gfx::DrawQuad(tex, center, px, t.rotation(), sr.color, sr.flipX != (scale.x < 0), scale.y < 0);
}

void Collect(GameObject& o, std::vector<SpriteRenderer*>& out) {
    // An inactive object ends the descent, so its whole subtree is left out and activeSelf is
    // enough here.
    if (!o.activeSelf()) return;
    for (auto& c : o.components())
        if (auto* sr = dynamic_cast<SpriteRenderer*>(c.get());
            sr && sr->sprite.valid() && sr->isActiveAndEnabled())
            out.push_back(sr);
    for (GameObject* child : o.children()) Collect(*child, out);
}

std::vector<Camera*> ActiveCamerasByDepth() {
    std::vector<Camera*> cams;
    for (Camera* c : Camera::All())
        if (c->isActiveAndEnabled()) cams.push_back(c);
    // Lower depth is drawn first and ends up underneath. Cameras of equal depth keep the order of
    // Camera::All().
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return cams;
}

void DrawWorld(const std::vector<Camera*>& cams) {
    std::vector<SpriteRenderer*> sprites;
    for (GameObject* root : Scene::Get().roots()) Collect(*root, sprites);
    // Equal sortingOrder falls back to the instance id, which keeps overlapping sprites from
    // swapping places between frames. Position, z included, plays no part.
    std::stable_sort(sprites.begin(), sprites.end(), [](SpriteRenderer* a, SpriteRenderer* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->GetInstanceId() < b->GetInstanceId();
    });
    for (Camera* cam : cams) {
        Rect view = cam->pixelRect();
        Gfx::SetClip(&view);
        for (SpriteRenderer* sr : sprites) DrawSprite(*cam, *sr, view);
    }
    // The clip outlives the loop, so it is lifted before the overlay canvases are drawn.
    Gfx::SetClip(nullptr);
}

void DrawBackgrounds(const std::vector<Camera*>& cams) {
    for (Camera* c : cams) Gfx::FillRect(c->pixelRect(), c->backgroundColor);
}

// ---------------------------------------------------------------- UI

// A box given in the graphic's local (canvas) units, as drawn on screen.
struct Placed {
    // Size has no sign; a negative scale shows up in the flip flags instead. A width of 100 at x
    // scale -2 becomes 200 with flipX set.
    Vector2 center, size;
    float degrees;
    bool flipX, flipY;
};
Placed Place(const Graphic& g, Rect local) {
    const Transform& t = g.transform();
    Vector3 s = t.lossyScale();
    return {t.TransformPoint({local.center().x, local.center().y, 0}).xy(),
            {std::abs(local.width * s.x), std::abs(local.height * s.y)},
            t.rotation(),
            s.x < 0,
            s.y < 0};
}

Color WithAlpha(Color c, float a) {
    return {c.r, c.g, c.b, a};
}

void DrawImage(const Image& img, float groupAlpha, float scale) {
    Rect r = img.rectTransform()->rect();
    float alpha = img.color.a * groupAlpha;
    // Texture pixels come from the rect and the scale passed in, while Place sizes the quad by
    // lossyScale. Where the two differ, the texture is stretched.
    int wpx = int(std::lround(r.width * scale)), hpx = int(std::lround(r.height * scale));
    int radius = int(std::lround(img.cornerRadius * scale));
    if (alpha > 0) {
        if (img.sprite.valid() && !img.sprite.isSolid()) {
            Rect box = r;
            Vector2 ss = img.sprite.size();
            if (img.preserveAspect && ss.x > 0 && ss.y > 0) {
                // The smaller ratio fits the whole sprite inside the rect: a 50x50 sprite in a
                // 200x100 rect gets min(4, 2) = 2 and is drawn 100x100, centred.
                float k = std::min(r.width / ss.x, r.height / ss.y);
                box = {r.center().x - ss.x * k / 2, r.center().y - ss.y * k / 2, ss.x * k, ss.y * k};
            }
            Placed p = Place(img, box);
            if (SDL_Texture* tex =
                    SpriteCache::TextureFor(img.sprite, {box.width * scale, box.height * scale}))
                Gfx::DrawQuad(tex, p.center, p.size, p.degrees, WithAlpha(img.color, alpha), p.flipX,
                              p.flipY);
        } else {
            Placed p = Place(img, r);
            // Square corners need no shape texture. A radius that rounds to 0 pixels counts as
            // square too.
            SDL_Texture* tex = radius > 0 ? ShapeTexture(wpx, hpx, radius, 0) : nullptr;
            Gfx::DrawQuad(tex, p.center, p.size, p.degrees, WithAlpha(img.color, alpha), p.flipX, p.flipY);
        }
    }
    // Handled apart from the fill, so a panel with a transparent colour can still show its
    // outline. The ring lies inside the rect and is drawn over the fill.
    float outlineAlpha = img.outlineColor.a * groupAlpha;
    if (outlineAlpha > 0 && img.outlineWidth > 0) {
        // At least one pixel, so a thin outline does not vanish at small scales: 0.4 px would
        // round to 0.
        int ring = std::max(1, int(std::lround(img.outlineWidth * scale)));
        Placed p = Place(img, r);
        Gfx::DrawQuad(ShapeTexture(wpx, hpx, radius, ring), p.center, p.size, p.degrees,
                      WithAlpha(img.outlineColor, outlineAlpha), p.flipX, p.flipY);
    }
}

int HorizontalAlign(TextAnchor a) {
    // 0 left, 1 centre, 2 right. The engine aligns lines within the block by this value and
    // BlockOrigin aligns the block within the rect, so the two agree.
    switch (a) {
        case TextAnchor::UpperLeft:
        case TextAnchor::MiddleLeft:
        case TextAnchor::LowerLeft:
            return 0;
        case TextAnchor::UpperRight:
        case TextAnchor::MiddleRight:
        case TextAnchor::LowerRight:
            return 2;
        default:
            return 1;
    }
}
int VerticalAlign(TextAnchor a) {  // 0 top, 1 middle, 2 bottom
    switch (a) {
        case TextAnchor::UpperLeft:
        case TextAnchor::UpperCenter:
        case TextAnchor::UpperRight:
            return 0;
        case TextAnchor::LowerLeft:
        case TextAnchor::LowerCenter:
        case TextAnchor::LowerRight:
            return 2;
        default:
            return 1;
    }
}

// What the text engine is asked to lay out for a label; `outlinePx` 0 for none.
TextRequest RequestFor(const Text& txt, float scale, int outlinePx) {
    Rect r = txt.rectTransform()->rect();
    TextRequest req;
    // The engine gets the text without link markup; labels without a link tag skip the parse.
    req.text = txt.text.find("<link=") == std::string::npos ? txt.text : ParseTextLinks(txt.text).shown;
    req.locale = txt.locale.empty() ? Text::defaultLocale() : txt.locale;
    req.bold = txt.bold;
    req.pixelSize = std::max(1, int(std::lround(txt.fontSize * scale)));
    req.outlinePx = outlinePx;
    req.boxWidth = std::max(0, int(std::lround(r.width * scale)));
    req.boxHeight = std::max(0, int(std::lround(r.height * scale)));
    req.wrap = txt.wrap;
    req.shrinkToFit = txt.shrinkToFit;
    req.hAlign = HorizontalAlign(txt.alignment);
    return req;
}

// The laid-out block of bw x bh local units placed in the label's rect.
Vector2 BlockOrigin(const Text& txt, float bw, float bh) {
    Rect r = txt.rectTransform()->rect();
    int h = HorizontalAlign(txt.alignment), v = VerticalAlign(txt.alignment);
    // Returns the block's lower left corner, with y upwards. For a rect from (-50, -20) of 100x40
    // and a 60x10 block, the centre anchor gives (-30, -5) and UpperRight gives (-10, 10).
    float x = h == 0 ? r.x : h == 2 ? r.xMax() - bw : r.x + (r.width - bw) / 2;
    float y = v == 0 ? r.yMax() - bh : v == 2 ? r.y : r.y + (r.height - bh) / 2;
    return {x, y};
}

void DrawText(const Text& txt, float groupAlpha, float scale) {
    if (txt.text.empty()) return;
    float alpha = txt.color.a * groupAlpha, outlineAlpha = txt.outlineColor.a * groupAlpha;
    bool outline = outlineAlpha > 0 && txt.outlineWidth > 0;
    if (alpha <= 0 && !outline) return;
    // The outline width is part of the request, so a label with and without outline uses separate
    // cache entries.
    TextRequest req =
        RequestFor(txt, scale, outline ? std::max(1, int(std::lround(txt.outlineWidth * scale))) : 0);
    const CachedText* tex = TextTexture(req);
    if (!tex) return;
    if (tex->overflows || tex->splitWords > 0) {
        // Captions are often called "Text": their parent names them.
        const GameObject* parent = txt.gameObject().parent();
        std::string name = (parent ? parent->name + "/" : "") + txt.gameObject().name;
        gUnfit.push_back({name, txt.text, tex->pixelSize, tex->overflows, tex->splitWords});
        // The insert succeeds only the first time a key is seen: gUnfit lists the label on every
        // draw, the log just once.
        if (gUnfitLogged.insert(req.CacheKey()).second)
            Debug::LogWarning("label " + name + " does not fit its box" +
                              (tex->overflows ? " (spills over)" : " (a word is cut)") + ": \"" + txt.text +
                              "\"");
    }

    // Back from texture pixels to canvas units, which BlockOrigin and Place expect: 120 px at
    // scale 1.5 is 80 units.
    float bw = tex->width / scale, bh = tex->height / scale;
    Vector2 origin = BlockOrigin(txt, bw, bh);
    Placed p = Place(txt, {origin.x, origin.y, bw, bh});
    // Unturned labels land on whole pixels so glyphs stay sharp.
    bool snap = std::abs(std::remainder(p.degrees, 360.0f)) < 0.01f &&
                std::abs(p.size.x - tex->width) < 0.5f && std::abs(p.size.y - tex->height) < 0.5f;
    // Only labels shown at their texture's own size snap; scaled ones keep fractional positions.
    // The corner is rounded, not the centre: width 5 centred at 10.2 starts at 7.7, moves to 8,
    // and the centre becomes 10.5.
    if (snap) {
        p.size = {float(tex->width), float(tex->height)};
        p.center = {std::round(p.center.x - p.size.x / 2) + p.size.x / 2,
                    std::round(p.center.y - p.size.y / 2) + p.size.y / 2};
    }
    // Drawn before the fill, which then covers the outline's inner part.
    if (outline && tex->outline) {
        float grow = p.size.x / tex->width;  // on-screen pixels per texture pixel
        Vector2 osize{p.size.x + 2 * tex->outlinePx * grow, p.size.y + 2 * tex->outlinePx * grow};
        Gfx::DrawQuad(tex->outline, p.center, osize, p.degrees, WithAlpha(txt.outlineColor, outlineAlpha),
                      p.flipX, p.flipY);
    }
    if (alpha > 0)
        Gfx::DrawQuad(tex->fill, p.center, p.size, p.degrees, WithAlpha(txt.color, alpha), p.flipX, p.flipY);
}

void DrawCanvases(bool behindWorld) {
    static std::vector<UiOrder::Drawn> graphics;
    UiOrder::CollectDrawn(behindWorld, graphics);
    for (const UiOrder::Drawn& d : graphics) {
        Graphic* g = d.graphic;
        if (d.groupAlpha <= 0 || !g->rectTransform()) continue;
        if (d.clipped && (d.clip.width <= 0 || d.clip.height <= 0)) continue;
        // Set for each graphic, since a null clip must also undo the one left by the graphic
        // before.
        Gfx::SetClip(d.clipped ? &d.clip : nullptr);
        if (auto* img = dynamic_cast<Image*>(g))
            DrawImage(*img, d.groupAlpha, d.rootScale);
        else if (auto* txt = dynamic_cast<Text*>(g))
            DrawText(*txt, d.groupAlpha, d.rootScale);
    }
    Gfx::SetClip(nullptr);
}

}  // namespace

namespace DrawPass {

void DrawFrame() {
    // Layout must come first, because the passes below read the rects it settles.
    RectTransform::LayoutAll();
    gUnfit.clear();
    std::vector<Camera*> cams = ActiveCamerasByDepth();
    Gfx::SetLayer(Gfx::Layer::Backdrop);
    DrawBackgrounds(cams);
    DrawCanvases(true);
    Gfx::SetLayer(Gfx::Layer::Scene);
    DrawWorld(cams);
    DrawCanvases(false);
}

void Trim() {
    // Erasing an entry only drops its pointers, so the predicate destroys the textures before it
    // returns true.
    std::erase_if(gTexts, [](const auto& entry) {
        const CachedText& t = entry.second;
        if (!Gfx::Stale(t.generation, t.lastUsed)) return false;
        Free(t);
        return true;
    });
    std::erase_if(gShapes, [](const auto& entry) {
        const CachedShape& s = entry.second;
        if (!Gfx::Stale(s.generation, s.lastUsed)) return false;
        Gfx::DestroyTexture(s.texture, s.generation);
        return true;
    });
}

void Clear() {
    for (auto& [k, t] : gTexts) Free(t);
    gTexts.clear();
    for (auto& [k, s] : gShapes) Gfx::DestroyTexture(s.texture, s.generation);
    gShapes.clear();
}

void Install() {
    Graphics::SetFramePasses({DrawFrame, Trim, Clear});
}

}  // namespace DrawPass

std::vector<Text::Glyph> Text::LaidOutGlyphs() const {
    std::vector<Glyph> out;
    if (text.empty() || !rectTransform()) return out;
    float scale = rootScale();
    // The same request and origin as DrawText, apart from the outline, so the boxes match the
    // drawn label up to its pixel snapping.
    TextBoxes boxes = TextEngine::LayOutGlyphs(RequestFor(*this, scale, 0));
    Vector2 origin = BlockOrigin(*this, boxes.width / scale, boxes.height / scale);
    float top = origin.y + boxes.height / scale;  // the block's rows run down from here
    // Glyph rows count down from the block's top, local y counts up. With top 20 and scale 2, a
    // glyph at y 10 of height 8 has its bottom at 20 - 9 = 11 and is 4 high.
    for (const GlyphBox& g : boxes.glyphs)
        out.push_back(
            {g.begin,
             g.end,
             {origin.x + g.x / scale, top - (g.y + g.height) / scale, g.width / scale, g.height / scale}});
    return out;
}

const std::vector<Text::Unfit>& Text::UnfitLabels() {
    // The live list: the next DrawFrame clears and refills it.
    return gUnfit;
}
