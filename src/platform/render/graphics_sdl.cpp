// Display backend over SDL2: a resizable window that letterboxes the portrait
// play area, or an offscreen surface drawn by the software renderer when
// headless (pixel-stable screenshots).
//
// Each frame the draw passes record a list of commands; only the rectangles
// where this frame's list differs from the last one are drawn again, into a
// frame texture that keeps the picture between frames. The canvases behind
// the world are kept in a texture of their own, so redrawing a rectangle
// starts from one plain copy of it; they also fill the bars beside the play
// area. A frame in which nothing changed draws and presents nothing.

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/render/backend_sdl.h"
#include "platform/render/gfx_internal.h"
#include "platform/render/graphics.h"
#include "platform/render/render.h"
#include "platform/render/sprite_internal.h"
#include "platform/render/window_fit.h"
#include "platform/scene/log.h"

namespace {

constexpr float REFERENCE_ASPECT = 1080.0f / 2640.0f;

Backend::State g;
Graphics::FramePasses gPasses;
Graphics::FrameStats gStats;
uint64_t gNextSerial = 1;

// Recording: the list being filled, and the clip that applies to what follows.
DrawList gBackdropList, gBackdropPrev, gSceneList, gScenePrev;
std::vector<SDL_Rect> gStretched;  // drawn from a copy of another size last frame
Vector2 gPresentOffset;            // the screen's shake as last presented: play-area pixels, y up
DrawList* gRecording = &gSceneList;
bool gClipped = false;
SDL_Rect gClip{};

// ---- The one place that turns our bottom-left pixels into SDL's top-left ones.
SDL_FRect ToSdl(Vector2 center, Vector2 size) {
    return {center.x - size.x / 2, float(g.h) - center.y - size.y / 2, size.x, size.y};
}
SDL_Rect ToSdl(Rect r) {
    int x0 = int(std::floor(r.x)), x1 = int(std::ceil(r.xMax()));
    int y0 = int(std::floor(float(g.h) - r.yMax())), y1 = int(std::ceil(float(g.h) - r.y));
    return {x0, y0, x1 - x0, y1 - y0};
}
// SDL turns angles clockwise on screen; ours turn counter-clockwise.
float ToSdlAngle(float degrees) {
    return -degrees;
}
// ----

uint8_t Byte(float v) {
    return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

SDL_Texture* MakeTarget(int w, int h) {
    SDL_Texture* t = SDL_CreateTexture(g.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!t) {
        Debug::LogWarning(std::string("Frame target unavailable: ") + SDL_GetError());
        return nullptr;
    }
    // Both targets are opaque pictures: copies of them need no blending.
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    return t;
}

void MakeTargets() {
    if (g.frame) SDL_DestroyTexture(g.frame);
    if (g.backdrop) SDL_DestroyTexture(g.backdrop);
    g.frame = MakeTarget(g.w, g.h);
    g.backdrop = MakeTarget(g.w, g.h);
    g.needBackdrop = g.needRedraw = g.needPresent = true;
}

void DefaultWindowSize(int& w, int& h) {
    SDL_DisplayMode mode;
    int displayH = 1080;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.h > 0) displayH = mode.h;
    h = std::max(200, int(displayH * 0.9f));
    w = std::max(1, int(std::lround(h * REFERENCE_ASPECT)));
}

bool OpenHeadless(int w, int h) {
    // Offscreen video keeps SDL's event queue without a display; the picture
    // itself is a plain surface drawn by the software renderer.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        Debug::LogWarning(std::string("Offscreen video unavailable: ") + SDL_GetError());
    g.w = g.outW = w > 0 ? w : 1080;
    g.h = g.outH = h > 0 ? h : 2640;
    g.placement = {0, 0, g.w, g.h};
    // Everything is drawn into the frame target, which is made by the first
    // drawn frame (most headless runs draw none): the renderer's own surface
    // is never drawn to, so it is a single pixel.
    g.surface = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!g.surface) {
        Debug::LogError(std::string("Headless surface could not be made: ") + SDL_GetError());
        return false;
    }
    g.renderer = SDL_CreateSoftwareRenderer(g.surface);
    if (!g.renderer) {
        Debug::LogError(std::string("Software renderer could not be made: ") + SDL_GetError());
        return false;
    }
    g.software = true;
    return true;
}

bool OpenWindow(int w, int h) {
    // SDL's software renderer into the window's own shared-memory framebuffer
    // unless SDL_RENDER_DRIVER asks for another: with damage tracking it draws
    // little per frame, and it opens at once, where a GL context (often a
    // software one on machines without a GPU) takes a few hundred
    // milliseconds before the first picture.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Debug::LogError(std::string("The display could not be opened: ") + SDL_GetError());
        return false;
    }
    // The play area keeps the shape it starts with: --size, else the reference.
    g.aspect = w > 0 && h > 0 ? float(w) / float(h) : REFERENCE_ASPECT;
    WindowFit::Box minimum = WindowFit::Minimum(g.aspect);
    g.minimum = {minimum.w, minimum.h};
    SDL_Rect place{int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED), w, h};
    bool fullscreen = false;
    bool restored = false;
    if (w <= 0 || h <= 0) {
        restored = Backend::LoadPlacement(place, fullscreen);
        if (!restored) DefaultWindowSize(place.w, place.h);
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    g.window = SDL_CreateWindow("Orchard", place.x, place.y, place.w, place.h, flags);
    if (!g.window) {
        Debug::LogError(std::string("The window could not be opened: ") + SDL_GetError());
        return false;
    }
    // Smaller, the round would not be playable.
    SDL_SetWindowMinimumSize(g.window, g.minimum.x, g.minimum.y);
    g.renderer = SDL_CreateRenderer(g.window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (!g.renderer) g.renderer = SDL_CreateRenderer(g.window, -1, SDL_RENDERER_SOFTWARE);
    if (!g.renderer) {
        Debug::LogError(std::string("No renderer for the window: ") + SDL_GetError());
        return false;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(g.renderer, &info) == 0) {
        g.software = (info.flags & SDL_RENDERER_SOFTWARE) != 0 || std::strcmp(info.name, "software") == 0;
        Debug::Log(std::string("renderer ") + info.name);
    }
    SDL_GetWindowPosition(g.window, &g.windowed.x, &g.windowed.y);
    SDL_GetWindowSize(g.window, &g.windowed.w, &g.windowed.h);
    if (restored) {
        g.wanted = place;
        g.wantedTries = 3;
    }
    if (fullscreen) SDL_SetWindowFullscreen(g.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowWindow(g.window);
    return true;
}

void DrawList_(const DrawList& list, const SDL_Rect* area) {
    for (const DrawCmd& c : list) {
        SDL_Rect clip = c.clipped ? c.clip : SDL_Rect{0, 0, g.w, g.h};
        if (area) {
            SDL_Rect b = c.Bounds(), hit;
            if (!SDL_IntersectRect(&b, area, &hit)) continue;
            if (!SDL_IntersectRect(&clip, area, &clip)) continue;
        }
        if (c.clipped || area)
            SDL_RenderSetClipRect(g.renderer, &clip);
        else
            SDL_RenderSetClipRect(g.renderer, nullptr);
        DrawLists::Execute(g.renderer, c, g.software, g.w, g.h);
    }
    SDL_RenderSetClipRect(g.renderer, nullptr);
}

void RedrawBackdrop() {
    SDL_SetRenderTarget(g.renderer, g.backdrop);
    SDL_RenderSetClipRect(g.renderer, nullptr);
    SDL_SetRenderDrawColor(g.renderer, 0, 0, 0, 255);
    SDL_RenderClear(g.renderer);
    DrawList_(gBackdropList, nullptr);
}

// Redraws the damaged rectangles of the frame texture.
void RedrawScene(const Damage& damage) {
    SDL_SetRenderTarget(g.renderer, g.frame);
    for (const SDL_Rect& r : damage.rects()) {
        SDL_Rect area = r;
        SDL_Rect screen{0, 0, g.w, g.h};
        if (!SDL_IntersectRect(&area, &screen, &area)) continue;
        const SDL_Rect* clip = damage.full() ? nullptr : &area;
        SDL_RenderSetClipRect(g.renderer, clip);
        SDL_RenderCopy(g.renderer, g.backdrop, clip, clip);
        DrawList_(gSceneList, clip);
        gStats.drawnPixels += (long long)area.w * area.h;
    }
}

// Only the redrawn rectangles into the window, uploaded alone: the software
// renderer draws into the window's own framebuffer, which keeps the rest.
// False when the whole window must go (exposed, resized, shaken, another renderer).
bool PresentDamage(const Damage* damage) {
    if (!damage || damage->full() || g.needPresent || !g.software) return false;
    Letterbox::Placement p = g.placement;
    if (p.w != g.w || p.h != g.h) return false;
    std::vector<SDL_Rect> windowRects;
    SDL_Rect screen{0, 0, g.w, g.h};
    for (const SDL_Rect& r : damage->rects()) {
        SDL_Rect area;
        if (!SDL_IntersectRect(&r, &screen, &area)) continue;
        SDL_Rect dst{area.x + p.x, area.y + p.y, area.w, area.h};
        SDL_RenderCopy(g.renderer, g.frame, &area, &dst);
        windowRects.push_back(dst);
    }
    SDL_RenderFlush(g.renderer);
    return SDL_UpdateWindowSurfaceRects(g.window, windowRects.data(), int(windowRects.size())) == 0;
}

// The frame into the window's play area, the backdrop's edges stretched over the bars.
void Present(const Damage* damage = nullptr) {
    SDL_SetRenderTarget(g.renderer, nullptr);
    SDL_RenderSetClipRect(g.renderer, nullptr);
    if (g.window && !PresentDamage(damage)) {
        Letterbox::Placement p = g.placement;
        // A shake moves the play area; the bars stretch over what it uncovers.
        p.x += int(std::lround(gPresentOffset.x * float(p.w) / float(std::max(g.w, 1))));
        p.y -= int(std::lround(gPresentOffset.y * float(p.h) / float(std::max(g.h, 1))));
        SDL_Rect play{p.x, p.y, p.w, p.h};
        auto bar = [&](SDL_Rect src, SDL_Rect dst) {
            if (dst.w > 0 && dst.h > 0) SDL_RenderCopy(g.renderer, g.backdrop, &src, &dst);
        };
        bar({0, 0, 1, g.h}, {0, p.y, p.x, p.h});
        bar({g.w - 1, 0, 1, g.h}, {p.x + p.w, p.y, g.outW - p.x - p.w, p.h});
        bar({0, 0, g.w, 1}, {p.x, 0, p.w, p.y});
        bar({0, g.h - 1, g.w, 1}, {p.x, p.y + p.h, p.w, g.outH - p.y - p.h});
        SDL_RenderCopy(g.renderer, g.frame, nullptr, &play);
        SDL_RenderPresent(g.renderer);
    }
    // Headless frames stay in the frame texture, where screenshots read them.
    g.needPresent = false;
    gStats.presented = true;
}

bool SameList(const DrawList& a, const DrawList& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!a[i].SameAs(b[i])) return false;
    return true;
}

}  // namespace

namespace Backend {

State& Get() {
    return g;
}

void Refit() {
    int w = 0, h = 0;
    if (!g.renderer || SDL_GetRendererOutputSize(g.renderer, &w, &h) != 0 || w <= 0 || h <= 0) return;
    g.outW = w, g.outH = h;
    g.placement = Letterbox::Fit(w, h, g.aspect);
    g.needPresent = true;
    if (g.placement.w == g.w && g.placement.h == g.h) return;
    g.w = g.placement.w, g.h = g.placement.h;
    MakeTargets();
    Screen::SetSize(g.w, g.h);
    if (g.safeAreaShare.width > 0) {
        const Rect& s = g.safeAreaShare;
        Screen::SetSafeArea({s.x * g.w, s.y * g.h, s.width * g.w, s.height * g.h});
    }
}

}  // namespace Backend

namespace Graphics {

bool Init(bool headless, int w, int h) {
    if (g.open) Shutdown();
    std::string placementFile = g.placementFile;
    g = Backend::State{};
    g.placementFile = placementFile;
    g.headless = headless;
    if (headless) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_OVERRIDE);
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    bool ok = headless ? OpenHeadless(w, h) : OpenWindow(w, h);
    if (!ok) {
        Shutdown();
        return false;
    }
    SDL_SetRenderDrawBlendMode(g.renderer, SDL_BLENDMODE_BLEND);
    if (g.window) {
        g.w = g.h = 0;
        Backend::Refit();
        Backend::OpenControllers();
    }
    ++g.generation;
    g.open = true;
    Screen::SetSize(g.w, g.h);
    return true;
}

void SetPlacementFile(const std::string& path) {
    g.placementFile = path;
}

void SetSafeArea(Rect pixels) {
    if (g.w > 0 && g.h > 0)
        g.safeAreaShare = {pixels.x / g.w, pixels.y / g.h, pixels.width / g.w, pixels.height / g.h};
    Screen::SetSafeArea(pixels);
}

void PollEvents() {
    if (!g.open) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) Backend::Handle(e);
}

void WaitWhileHidden() {
    if (!g.open || !g.window) return;
    // Minimised or hidden: block in the event queue, costing nothing, until shown again.
    SDL_Event e;
    while (!g.visible && !Application::quitRequested() && SDL_WaitEvent(&e)) Backend::Handle(e);
}

bool WaitForEvent(int ms) {
    if (!g.open || !g.window) return false;
    return SDL_WaitEventTimeout(nullptr, std::max(ms, 0)) == 1;
}

void PresentWhenMapped(int timeoutMs) {
    if (!g.open || !g.window || !g.frame) return;
    // A picture put into a window the X server has not mapped yet is lost:
    // wait for the window to be shown (its first expose), then present again.
    Uint32 end = SDL_GetTicks() + Uint32(timeoutMs);
    g.needPresent = false;
    SDL_Event e;
    while (!g.needPresent && !Application::quitRequested() && SDL_GetTicks() < end)
        if (SDL_WaitEventTimeout(&e, 10)) Backend::Handle(e);
    Present();
}

void SetFramePasses(FramePasses passes) {
    gPasses = passes;
}

void Render() {
    if (!g.open) return;
    gStats = {};
    if (g.window && !g.visible) return;
    if (!g.frame && !g.window) MakeTargets();
    ++g.frameCount;
    gBackdropList.clear();
    gSceneList.clear();
    gRecording = &gSceneList;
    gClipped = false;
    if (gPasses.draw) gPasses.draw();
    gRecording = &gSceneList;
    gClipped = false;
    gStats.commands = int(gBackdropList.size() + gSceneList.size());

    Damage damage;
    if (g.needBackdrop || !SameList(gBackdropList, gBackdropPrev)) {
        if (g.backdrop) RedrawBackdrop();
        // A picture stretched into the backdrop is drawn exactly next frame.
        g.needBackdrop = DrawLists::StretchedThisFrame() > 0;
        g.needRedraw = true;
    }
    if (g.needRedraw)
        damage.All(g.w, g.h);
    else if (!SameList(gScenePrev, gSceneList))  // most frames of a still screen: no hashing
        DrawLists::Compare(gScenePrev, gSceneList, g.w, g.h, damage);
    g.needRedraw = false;
    for (const SDL_Rect& r : gStretched) damage.Add(r);
    if (!damage.empty() && g.frame && g.backdrop) RedrawScene(damage);
    DrawLists::NextFrame(gStretched);
    gStats.full = damage.full();
    gStats.copiesMade = DrawLists::TakeCopiesMade();
    std::swap(gBackdropList, gBackdropPrev);
    std::swap(gSceneList, gScenePrev);
    // A new shake moves the picture without redrawing it.
    if (Vector2 shake = Screen::presentOffset(); shake.x != gPresentOffset.x || shake.y != gPresentOffset.y) {
        gPresentOffset = shake;
        g.needPresent = true;
    }
    if ((!damage.empty() || g.needPresent) && g.frame) Present(&damage);

    if (g.frameCount % 60 == 0) {
        if (gPasses.trim) gPasses.trim();
        SpriteCache::Trim();
    }
}

void Invalidate() {
    g.needRedraw = true;
}

FrameStats lastFrameStats() {
    return gStats;
}

void DrawLastFrameBare() {
    if (!g.open || !g.frame) return;
    SDL_SetRenderTarget(g.renderer, g.frame);
    SDL_RenderSetClipRect(g.renderer, nullptr);
    SDL_SetRenderDrawColor(g.renderer, 0, 0, 0, 255);
    SDL_RenderClear(g.renderer);
    for (const DrawList* list : {&gBackdropPrev, &gScenePrev})
        for (const DrawCmd& c : *list) {
            SDL_RenderSetClipRect(g.renderer, c.clipped ? &c.clip : nullptr);
            DrawLists::ExecuteBare(g.renderer, c);
        }
    SDL_RenderSetClipRect(g.renderer, nullptr);
    if (g.window) {
        SDL_SetRenderTarget(g.renderer, nullptr);
        SDL_RenderCopy(g.renderer, g.frame, nullptr, nullptr);
        SDL_RenderPresent(g.renderer);
    }
    g.needRedraw = true;  // the frame texture no longer holds the last list's picture
}

bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!g.open || !g.frame) return false;
    width = g.w, height = g.h;
    rgba.resize(size_t(g.w) * g.h * 4);
    SDL_SetRenderTarget(g.renderer, g.frame);
    int rc = SDL_RenderReadPixels(g.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), g.w * 4);
    SDL_SetRenderTarget(g.renderer, nullptr);
    if (rc != 0) {
        Debug::LogWarning(std::string("The frame could not be read back: ") + SDL_GetError());
        return false;
    }
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

bool SavePng(const std::string& path) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!ReadPixels(rgba, w, h)) {
        Debug::LogWarning("Screenshot failed: " + path + " (no frame)");
        return false;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    bool ok = s && IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) Debug::LogWarning("Screenshot failed: " + path + " (" + SDL_GetError() + ")");
    if (s) SDL_FreeSurface(s);
    return ok;
}

void Shutdown() {
    if (g.window) Backend::SavePlacement();
    Backend::CloseControllers();
    if (gPasses.clear) gPasses.clear();
    DrawLists::ClearCache();
    gBackdropList.clear(), gBackdropPrev.clear(), gSceneList.clear(), gScenePrev.clear();
    if (g.frame) SDL_DestroyTexture(g.frame);
    if (g.backdrop) SDL_DestroyTexture(g.backdrop);
    if (g.renderer) SDL_DestroyRenderer(g.renderer);  // frees every texture made with it
    if (g.surface) SDL_FreeSurface(g.surface);
    if (g.window) SDL_DestroyWindow(g.window);
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g.frame = g.backdrop = nullptr, g.renderer = nullptr, g.surface = nullptr, g.window = nullptr;
    ++g.generation;
    g.open = false;
}

bool isHeadless() {
    return g.headless;
}
bool isOpen() {
    return g.open;
}

}  // namespace Graphics

namespace Gfx {

bool ready() {
    return g.renderer != nullptr;
}
uint32_t generation() {
    return g.generation;
}
int64_t frame() {
    return g.frameCount;
}

SDL_Texture* CreateTexture(const uint32_t* argb, int w, int h) {
    if (!g.renderer || w <= 0 || h <= 0) return nullptr;
    SDL_Texture* t = SDL_CreateTexture(g.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) {
        Debug::LogWarning(std::string("Texture could not be made: ") + SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(t, nullptr, argb, w * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    // A serial, not the address, names the texture in draw lists: addresses come back.
    SDL_SetTextureUserData(t, reinterpret_cast<void*>(uintptr_t(gNextSerial++)));
    return t;
}

SDL_Texture* CreateAlphaTexture(const uint8_t* alpha, int w, int h) {
    std::vector<uint32_t> argb(size_t(std::max(0, w)) * std::max(0, h));
    for (size_t i = 0; i < argb.size(); ++i) argb[i] = (uint32_t(alpha[i]) << 24) | 0xFFFFFF;
    return CreateTexture(argb.data(), w, h);
}

void DestroyTexture(SDL_Texture* t, uint32_t generation) {
    if (t && g.renderer && generation == g.generation) SDL_DestroyTexture(t);
}

void SetLayer(Layer layer) {
    gRecording = layer == Layer::Backdrop ? &gBackdropList : &gSceneList;
}

void DrawQuad(SDL_Texture* texture, Vector2 center, Vector2 size, float degrees, Color color, bool flipX,
              bool flipY) {
    if (!g.renderer || size.x <= 0 || size.y <= 0 || color.a <= 0) return;
    DrawCmd c;
    c.texture = texture;
    c.serial = texture ? uint64_t(uintptr_t(SDL_GetTextureUserData(texture))) : 0;
    c.dst = ToSdl(center, size);
    bool rotated = std::abs(std::remainder(degrees, 360.0f)) > 0.01f;
    c.angle = rotated ? ToSdlAngle(degrees) : 0;
    c.color = {Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a)};
    if (texture) c.flip = uint8_t((flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0));
    c.clipped = gClipped;
    c.clip = gClip;
    if (g.software) DrawLists::Snap(c);
    SDL_Rect b = c.Bounds();
    if (b.w <= 0 || b.h <= 0 || b.x >= g.w || b.y >= g.h || b.x + b.w <= 0 || b.y + b.h <= 0) return;
    gRecording->push_back(c);
}

void FillRect(Rect screen, Color color) {
    DrawQuad(nullptr, screen.center(), {screen.width, screen.height}, 0, color);
}

void SetClip(const Rect* screen) {
    gClipped = screen != nullptr;
    if (screen) gClip = ToSdl(*screen);
}

}  // namespace Gfx
