#include "platform/render/draw_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <unordered_map>
#include <unordered_set>

namespace {

uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}
uint64_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

SDL_Rect Intersect(SDL_Rect a, SDL_Rect b) {
    SDL_Rect r;
    if (!SDL_IntersectRect(&a, &b, &r)) return {0, 0, 0, 0};
    return r;
}

// Each rect costs one walk of the command list, so overlapping ones are
// merged as they come, and past this many the least wasteful pair is joined.
constexpr size_t MAX_RECTS = 48;

long long Area(const SDL_Rect& r) {
    return (long long)r.w * r.h;
}

bool Overlap(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// ---- Transformed copies for the software renderer: a texture turned, flipped
// or scaled to its exact on-screen size, least recently used first out. The
// cache holds a screenful of pixels, or twice what the last two frames had on
// screen from it when that is more, never past the ceiling; what is on screen
// now is never evicted.
constexpr size_t CACHE_CEILING_BYTES = 24u << 20;
// A pulse comes back to the same sizes every cycle, the worst case for least
// recently used: an unturned copy made again this soon after it was dropped is
// kept while it keeps coming back (within the ceiling), however little the
// frame draws.
constexpr int64_t RECUR_FRAMES = 120;  // four seconds at 30 fps: a slow pulse's cycle
// Angles are matched to this step, so a piece at rest reuses its copy.
constexpr float ANGLE_STEP = 0.5f;

struct CopyKey {
    uint64_t serial;
    int w, h, angleStep;
    uint8_t flip;
    bool operator==(const CopyKey& o) const {
        return serial == o.serial && w == o.w && h == o.h && angleStep == o.angleStep && flip == o.flip;
    }
};
struct CopyKeyHash {
    size_t operator()(const CopyKey& k) const {
        return size_t(
            Mix(Mix(Mix(Mix(k.serial, uint64_t(k.w)), uint64_t(k.h)), uint64_t(k.angleStep)), k.flip));
    }
};
struct Copy {
    CopyKey key;
    SDL_Texture* texture;
    int w, h;
    size_t bytes;
    int64_t usedIn;          // the frame that last had it on screen
    bool recurring = false;  // made again soon after it was dropped
};
std::list<Copy> gCopies;  // most recently used first
std::unordered_map<CopyKey, std::list<Copy>::iterator, CopyKeyHash> gCopyIndex;
size_t gCopyBytes = 0;
int gCopiesMade = 0;
int64_t gFrame = 0;
size_t gScreenBytes = 0, gUsedBytes = 0, gUsedLastFrame = 0;  // on screen this frame and the last

size_t Budget() {
    return std::min(CACHE_CEILING_BYTES, std::max(gScreenBytes, 2 * std::max(gUsedBytes, gUsedLastFrame)));
}

void MarkUsed(Copy& c) {
    if (c.usedIn == gFrame) return;
    c.usedIn = gFrame;
    gUsedBytes += c.bytes;
}

// A picture that changes size every frame (a pop, a pulse) would need a new
// copy every frame. Its first frame at a new size is drawn stretched from a
// copy it already has at another size; the exact copy is made only when the
// same size is asked for again, and that frame's area is redrawn with it.
CopyKey Picture(CopyKey k) {
    k.w = k.h = 0;
    return k;
}
std::unordered_map<CopyKey, std::list<Copy>::iterator, CopyKeyHash> gByPicture;  // any size
std::unordered_set<CopyKey, CopyKeyHash> gStretched[2];  // sizes stretched last frame, this one
int gFrameParity = 0;
std::vector<SDL_Rect> gStretchedAreas;
std::unordered_map<CopyKey, int64_t, CopyKeyHash> gDroppedIn;  // the frame each recent copy was dropped

// A piece turning every frame (rolling) would need a turned copy every frame,
// each a filtered turn of its whole picture. While its picture keeps taking
// new angles it is drawn turned straight from the picture, unfiltered and
// uncached, and its area is redrawn the next frame; a few frames after it
// stops, its exact copy is made, so every picture at rest is the same as before.
constexpr int64_t TURNING_FRAMES = 2;   // a new angle this recently: still turning
constexpr int MAX_UNCACHED_FRAMES = 8;  // an angle held this long gets its copy anyway
CopyKey Unturned(CopyKey k) {
    k.angleStep = 0;
    return k;
}
struct Roll {
    int64_t lastFrame = -2;
    int frames = 0;  // consecutive frames drawn at this angle
    bool uncached = false;
};
std::unordered_map<CopyKey, Roll, CopyKeyHash> gRolls;          // by turn
std::unordered_map<CopyKey, int64_t, CopyKeyHash> gNewAngleIn;  // by picture: its last new angle

bool KeptForRecurring(const Copy& c) {
    return c.recurring && c.usedIn >= gFrame - RECUR_FRAMES && gCopyBytes <= CACHE_CEILING_BYTES;
}

void Evict() {
    auto it = gCopies.end();
    while (gCopyBytes > Budget() && it != gCopies.begin()) {
        --it;
        if (it->usedIn == gFrame) break;
        if (KeptForRecurring(*it)) continue;
        SDL_DestroyTexture(it->texture);
        gCopyBytes -= it->bytes;
        gCopyIndex.erase(it->key);
        gDroppedIn[it->key] = gFrame;
        if (auto p = gByPicture.find(Picture(it->key)); p != gByPicture.end() && p->second == it)
            gByPicture.erase(p);
        it = gCopies.erase(it);
    }
}

// The copies' angle step a turn falls in; 0 is unturned.
int AngleStep(float degrees) {
    return int(std::lround(std::remainder(degrees, 360.0f) / ANGLE_STEP));
}

// The box a w x h picture fills once turned by `step`: the size of its copy.
SDL_Point TurnedBox(int w, int h, int step) {
    double rad = step * double(ANGLE_STEP) * M_PI / 180.0, c = std::abs(std::cos(rad)),
           s = std::abs(std::sin(rad));
    return {std::max(1, int(std::ceil(w * c + h * s))), std::max(1, int(std::ceil(w * s + h * c)))};
}

CopyKey KeyOf(const DrawCmd& cmd, int w, int h) {
    return {cmd.serial, w, h, AngleStep(cmd.angle), cmd.flip};
}

const Copy* CachedCopy(const CopyKey& key) {
    auto it = gCopyIndex.find(key);
    if (it == gCopyIndex.end()) return nullptr;
    gCopies.splice(gCopies.begin(), gCopies, it->second);
    MarkUsed(*it->second);
    return &*it->second;
}

// A copy of the same picture at another size, when this size is new this frame.
const Copy* StandIn(const CopyKey& key) {
    if (gStretched[gFrameParity ^ 1].count(key)) return nullptr;  // asked for twice: worth a copy
    auto it = gByPicture.find(Picture(key));
    if (it == gByPicture.end()) return nullptr;
    gStretched[gFrameParity].insert(key);
    MarkUsed(*it->second);
    return &*it->second;
}

// True when the turn `key` (with no copy) is to be drawn uncached this frame.
bool Rolling(const CopyKey& key) {
    if (key.angleStep == 0) return false;
    Roll& roll = gRolls[key];
    if (roll.lastFrame == gFrame) return roll.uncached;  // once a frame, for every damaged rectangle
    bool held = roll.lastFrame == gFrame - 1;
    roll.frames = held ? roll.frames + 1 : 1;
    roll.lastFrame = gFrame;
    auto [last, first] = gNewAngleIn.try_emplace(Unturned(key), gFrame);
    roll.uncached = !first && last->second >= gFrame - TURNING_FRAMES && roll.frames <= MAX_UNCACHED_FRAMES;
    if (!held) last->second = gFrame;
    return roll.uncached;
}

void DrawRolling(SDL_Renderer* renderer, const DrawCmd& cmd) {
    SDL_ScaleMode mode = SDL_ScaleModeLinear;
    SDL_GetTextureScaleMode(cmd.texture, &mode);
    SDL_SetTextureScaleMode(cmd.texture, SDL_ScaleModeNearest);
    DrawLists::ExecuteBare(renderer, cmd);
    SDL_SetTextureScaleMode(cmd.texture, mode);
    gStretchedAreas.push_back(cmd.Bounds());
}

const Copy* TransformedCopy(SDL_Renderer* renderer, const DrawCmd& cmd, const CopyKey& key) {
    int w = key.w, h = key.h;
    double angle = key.angleStep * double(ANGLE_STEP);
    SDL_Point box = TurnedBox(w, h, key.angleStep);
    int tw = box.x, th = box.y;
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, tw, th);
    if (!t) return nullptr;
    SDL_Texture* previous = SDL_GetRenderTarget(renderer);
    SDL_Rect clip;
    SDL_bool clipped = SDL_RenderIsClipEnabled(renderer);
    SDL_RenderGetClipRect(renderer, &clip);
    SDL_SetRenderTarget(renderer, t);
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    SDL_RenderClear(renderer);
    // Copied as it is (no tint, no blending): the tint is applied when the copy is drawn.
    SDL_SetTextureColorMod(cmd.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(cmd.texture, 255);
    SDL_SetTextureBlendMode(cmd.texture, SDL_BLENDMODE_NONE);
    SDL_FRect dst{(tw - w) / 2.0f, (th - h) / 2.0f, float(w), float(h)};
    SDL_RenderCopyExF(renderer, cmd.texture, nullptr, &dst, angle, nullptr, SDL_RendererFlip(cmd.flip));
    SDL_SetTextureBlendMode(cmd.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetRenderTarget(renderer, previous);
    SDL_RenderSetClipRect(renderer, clipped ? &clip : nullptr);
    ++gCopiesMade;
    auto dropped = gDroppedIn.find(key);
    // Only scaled ones: a rolling piece's angles come back too, but it would hold a
    // copy for every one of them.
    bool recurring =
        key.angleStep == 0 && dropped != gDroppedIn.end() && dropped->second >= gFrame - RECUR_FRAMES;
    gCopies.push_front({key, t, tw, th, size_t(tw) * th * 4, -1, recurring});
    MarkUsed(gCopies.front());
    gCopyIndex[key] = gCopies.begin();
    gByPicture[Picture(key)] = gCopies.begin();
    gCopyBytes += gCopies.front().bytes;
    Evict();
    return gCopyIndex.count(key) ? &gCopies.front() : nullptr;
}

void Tint(SDL_Texture* t, SDL_Color c) {
    SDL_SetTextureColorMod(t, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(t, c.a);
}

void FillFlat(SDL_Renderer* renderer, const DrawCmd& cmd) {
    const SDL_Color& c = cmd.color;
    if (std::abs(cmd.angle) < 0.01f) {
        // Opaque fills skip blending: the software renderer blends every pixel otherwise.
        SDL_SetRenderDrawBlendMode(renderer, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(renderer, &cmd.dst);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        return;
    }
    float r = cmd.angle * float(M_PI) / 180.0f, co = std::cos(r), sn = std::sin(r);
    float cx = cmd.dst.x + cmd.dst.w / 2, cy = cmd.dst.y + cmd.dst.h / 2, hx = cmd.dst.w / 2,
          hy = cmd.dst.h / 2;
    const float corners[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        float x = corners[i][0], y = corners[i][1];
        v[i] = {{cx + x * co - y * sn, cy + x * sn + y * co}, c, {0, 0}};
    }
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer, nullptr, v, 4, idx, 6);
}

}  // namespace

// ---------------------------------------------------------------- DrawCmd

uint64_t DrawCmd::Hash() const {
    uint64_t h = Mix(serial, Bits(dst.x));
    h = Mix(h, Bits(dst.y));
    h = Mix(h, Bits(dst.w));
    h = Mix(h, Bits(dst.h));
    h = Mix(h, Bits(angle));
    h = Mix(h, (uint64_t(color.r) << 24) | (uint64_t(color.g) << 16) | (uint64_t(color.b) << 8) | color.a);
    h = Mix(h, uint64_t(flip) | (uint64_t(clipped) << 8));
    if (clipped) {
        h = Mix(h, (uint64_t(uint32_t(clip.x)) << 32) | uint32_t(clip.y));
        h = Mix(h, (uint64_t(uint32_t(clip.w)) << 32) | uint32_t(clip.h));
    }
    return h;
}

bool DrawCmd::SameAs(const DrawCmd& o) const {
    auto sameRect = [](const SDL_Rect& a, const SDL_Rect& b) {
        return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
    };
    return serial == o.serial && texture == o.texture && dst.x == o.dst.x && dst.y == o.dst.y &&
           dst.w == o.dst.w && dst.h == o.dst.h && angle == o.angle && color.r == o.color.r &&
           color.g == o.color.g && color.b == o.color.b && color.a == o.color.a && flip == o.flip &&
           clipped == o.clipped && (!clipped || sameRect(clip, o.clip));
}

SDL_Rect DrawCmd::Bounds() const {
    double rad = angle * M_PI / 180.0, c = std::abs(std::cos(rad)), s = std::abs(std::sin(rad));
    double w = dst.w * c + dst.h * s, h = dst.w * s + dst.h * c;
    double cx = dst.x + dst.w / 2.0, cy = dst.y + dst.h / 2.0;
    // One pixel of margin for filtering and rounding at the edges.
    int x0 = int(std::floor(cx - w / 2)) - 1, y0 = int(std::floor(cy - h / 2)) - 1;
    int x1 = int(std::ceil(cx + w / 2)) + 1, y1 = int(std::ceil(cy + h / 2)) + 1;
    SDL_Rect r{x0, y0, x1 - x0, y1 - y0};
    return clipped ? Intersect(r, clip) : r;
}

// ---------------------------------------------------------------- Damage

void Damage::Add(SDL_Rect r) {
    if (_full || r.w <= 0 || r.h <= 0) return;
    // Merge with every rect it overlaps, repeatedly, so the set stays disjoint.
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < _rects.size(); ++i)
            if (Overlap(_rects[i], r)) {
                SDL_Rect u;
                SDL_UnionRect(&_rects[i], &r, &u);
                r = u;
                _rects.erase(_rects.begin() + long(i));
                merged = true;
                break;
            }
    }
    _rects.push_back(r);
    // Too many: join the two whose union wastes the least area. One union of
    // all would span the screen between a burst at the foot and a label at
    // the top.
    while (_rects.size() > MAX_RECTS) {
        size_t bi = 0, bj = 1;
        long long best = -1;
        for (size_t i = 0; i < _rects.size(); ++i)
            for (size_t j = i + 1; j < _rects.size(); ++j) {
                SDL_Rect u;
                SDL_UnionRect(&_rects[i], &_rects[j], &u);
                long long waste = Area(u) - Area(_rects[i]) - Area(_rects[j]);
                if (best < 0 || waste < best) best = waste, bi = i, bj = j;
            }
        SDL_Rect u;
        SDL_UnionRect(&_rects[bi], &_rects[bj], &u);
        _rects.erase(_rects.begin() + long(bj));
        _rects[bi] = u;
    }
}

void Damage::All(int w, int h) {
    _full = true;
    _rects = {{0, 0, w, h}};
}

long long Damage::area() const {
    long long a = 0;
    for (const SDL_Rect& r : _rects) a += (long long)r.w * r.h;
    return a;
}

void Damage::Clear() {
    _rects.clear();
    _full = false;
}

// ---------------------------------------------------------------- DrawLists

namespace DrawLists {

void Compare(const DrawList& before, const DrawList& after, int w, int h, Damage& out) {
    std::unordered_map<uint64_t, int> count;
    count.reserve(before.size() * 2);
    for (const DrawCmd& c : before) ++count[c.Hash()];
    std::vector<uint64_t> keptAfter, keptBefore;
    for (const DrawCmd& c : after) {
        uint64_t k = c.Hash();
        auto it = count.find(k);
        if (it != count.end() && it->second > 0) {
            --it->second;
            keptAfter.push_back(k);
        } else {
            out.Add(c.Bounds());
        }
    }
    count.clear();
    for (const DrawCmd& c : after) ++count[c.Hash()];
    for (const DrawCmd& c : before) {
        uint64_t k = c.Hash();
        auto it = count.find(k);
        if (it != count.end() && it->second > 0) {
            --it->second;
            keptBefore.push_back(k);
        } else {
            out.Add(c.Bounds());
        }
    }
    if (keptAfter != keptBefore) out.All(w, h);
    // Past half the screen one full pass is cheaper than many clipped ones.
    if (!out.full() && out.area() * 2 > (long long)w * h) out.All(w, h);
}

void Snap(DrawCmd& cmd) {
    if (!cmd.texture) return;
    int w = int(std::lround(cmd.dst.w)), h = int(std::lround(cmd.dst.h));
    if (w <= 0 || h <= 0) return;
    int step = AngleStep(cmd.angle);
    // The size Execute blits at: the turned copy's box (the picture's own when unturned).
    SDL_Point box = TurnedBox(w, h, step);
    float cx = cmd.dst.x + cmd.dst.w / 2, cy = cmd.dst.y + cmd.dst.h / 2;
    float x0 = float(std::lround(cx - box.x / 2.0f)), y0 = float(std::lround(cy - box.y / 2.0f));
    cmd.dst = {x0 + (box.x - w) / 2.0f, y0 + (box.y - h) / 2.0f, float(w), float(h)};
    cmd.angle = float(step) * ANGLE_STEP;
    // On screen this frame, drawn or not: its copy stays.
    if (auto it = gCopyIndex.find(KeyOf(cmd, w, h)); it != gCopyIndex.end()) MarkUsed(*it->second);
}

void Execute(SDL_Renderer* renderer, const DrawCmd& cmd, bool software, int targetW, int targetH) {
    if (!cmd.texture) {
        FillFlat(renderer, cmd);
        return;
    }
    if (!software) {
        ExecuteBare(renderer, cmd);
        return;
    }
    int w = int(std::lround(cmd.dst.w)), h = int(std::lround(cmd.dst.h));
    if (w <= 0 || h <= 0) return;
    gScreenBytes = size_t(std::max(0, targetW)) * size_t(std::max(0, targetH)) * 4;
    int tw = 0, th = 0;
    SDL_QueryTexture(cmd.texture, nullptr, nullptr, &tw, &th);
    float cx = cmd.dst.x + cmd.dst.w / 2, cy = cmd.dst.y + cmd.dst.h / 2;
    bool turned = AngleStep(cmd.angle) != 0;
    SDL_Texture* texture = cmd.texture;
    if (turned || cmd.flip || tw != w || th != h) {
        CopyKey key = KeyOf(cmd, w, h);
        const Copy* copy = CachedCopy(key);
        if (!copy) {
            if (const Copy* near = StandIn(key)) {
                float sx = float(w) / float(near->key.w), sy = float(h) / float(near->key.h);
                SDL_FRect dst{cx - near->w * sx / 2, cy - near->h * sy / 2, near->w * sx, near->h * sy};
                Tint(near->texture, cmd.color);
                SDL_RenderCopyF(renderer, near->texture, nullptr, &dst);
                gStretchedAreas.push_back(cmd.Bounds());
                return;
            }
            if (Rolling(key)) {
                DrawRolling(renderer, cmd);
                return;
            }
            copy = TransformedCopy(renderer, cmd, key);
        }
        if (!copy) {
            ExecuteBare(renderer, cmd);
            return;
        }
        texture = copy->texture, tw = copy->w, th = copy->h;
    }
    Tint(texture, cmd.color);
    // Whole pixels: the software renderer blits those without resampling. A
    // copy reaching past the target's edge is cut here, since that renderer
    // would make a temporary surface of the whole copy for it.
    SDL_Rect dst{int(std::lround(cx - tw / 2.0f)), int(std::lround(cy - th / 2.0f)), tw, th}, hit;
    SDL_Rect target{0, 0, targetW, targetH};
    if (!SDL_IntersectRect(&dst, &target, &hit)) return;
    SDL_Rect src{hit.x - dst.x, hit.y - dst.y, hit.w, hit.h};
    SDL_RenderCopy(renderer, texture, &src, &hit);
}

void ExecuteBare(SDL_Renderer* renderer, const DrawCmd& cmd) {
    if (!cmd.texture) {
        FillFlat(renderer, cmd);
        return;
    }
    Tint(cmd.texture, cmd.color);
    if (cmd.angle == 0 && cmd.flip == 0)
        SDL_RenderCopyF(renderer, cmd.texture, nullptr, &cmd.dst);
    else
        SDL_RenderCopyExF(renderer, cmd.texture, nullptr, &cmd.dst, cmd.angle, nullptr,
                          SDL_RendererFlip(cmd.flip));
}

size_t StretchedThisFrame() {
    return gStretchedAreas.size();
}

void NextFrame(std::vector<SDL_Rect>& stretched) {
    stretched.swap(gStretchedAreas);
    gStretchedAreas.clear();
    gFrameParity ^= 1;
    gStretched[gFrameParity].clear();
    gUsedLastFrame = gUsedBytes;
    gUsedBytes = 0;
    ++gFrame;
    Evict();
    if (gFrame % RECUR_FRAMES == 0) {
        std::erase_if(gDroppedIn, [](const auto& d) { return d.second < gFrame - RECUR_FRAMES; });
        std::erase_if(gRolls, [](const auto& r) { return r.second.lastFrame < gFrame - RECUR_FRAMES; });
        std::erase_if(gNewAngleIn, [](const auto& n) { return n.second < gFrame - RECUR_FRAMES; });
    }
}

void ClearCache() {
    for (Copy& c : gCopies) SDL_DestroyTexture(c.texture);
    gCopies.clear();
    gCopyIndex.clear();
    gByPicture.clear();
    gDroppedIn.clear();
    gStretched[0].clear(), gStretched[1].clear();
    gRolls.clear();
    gNewAngleIn.clear();
    gStretchedAreas.clear();
    gCopyBytes = gUsedBytes = gUsedLastFrame = 0;
}

size_t cacheBytes() {
    return gCopyBytes;
}

int TakeCopiesMade() {
    int n = gCopiesMade;
    gCopiesMade = 0;
    return n;
}

}  // namespace DrawLists
