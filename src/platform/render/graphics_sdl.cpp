// Display backend over SDL2: a resizable portrait window, or an offscreen
// surface drawn by the software renderer when headless (pixel-stable
// screenshots). Every frame is drawn into a target first so the picture can
// be read back at any time.

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>

#include "platform/render/gfx_internal.h"
#include "platform/render/graphics.h"
#include "platform/render/render.h"
#include "platform/render/sprite_internal.h"
#include "platform/scene/input.h"
#include "platform/scene/log.h"

namespace {

constexpr float REFERENCE_ASPECT = 1080.0f / 2640.0f;

struct State {
    bool open = false;
    bool headless = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* surface = nullptr;  // headless: what the renderer draws into
    SDL_Texture* target = nullptr;   // windowed: the frame, copied to the window on present
    int w = 0, h = 0;                // screen pixels
    uint32_t generation = 1;
    int64_t frame = 0;
};
State g;
Graphics::FramePasses gPasses;

// ---- The one place that turns our bottom-left pixels into SDL's top-left ones.
SDL_FRect ToSdl(Vector2 center, Vector2 size) {
    return {center.x - size.x / 2, float(g.h) - center.y - size.y / 2, size.x, size.y};
}
SDL_Rect ToSdl(Rect r) {
    int x0 = int(std::floor(r.x)), x1 = int(std::ceil(r.xMax()));
    int y0 = int(std::floor(float(g.h) - r.yMax())), y1 = int(std::ceil(float(g.h) - r.y));
    return {x0, y0, x1 - x0, y1 - y0};
}
// A window point (SDL's logical units, top-left) to the centre of the pixel
// under it in our screen coordinates.
Vector2 FromWindow(int x, int y) {
    int ww = g.w, wh = g.h;
    if (g.window) SDL_GetWindowSize(g.window, &ww, &wh);
    float px = ww > 0 ? float(x) * g.w / ww : float(x);
    float py = wh > 0 ? float(y) * g.h / wh : float(y);
    return {std::floor(px) + 0.5f, float(g.h) - std::floor(py) - 0.5f};
}
// SDL turns angles clockwise on screen; ours turn counter-clockwise.
double ToSdlAngle(float degrees) {
    return -double(degrees);
}
// ----

uint8_t Byte(float v) {
    return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

void MakeTarget() {
    if (g.target) SDL_DestroyTexture(g.target);
    g.target = SDL_CreateTexture(g.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, g.w, g.h);
    if (!g.target) Debug::LogWarning(std::string("Frame target unavailable: ") + SDL_GetError());
}

void OnResize() {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(g.renderer, &w, &h) != 0 || w <= 0 || h <= 0) return;
    if (w == g.w && h == g.h) return;
    g.w = w, g.h = h;
    MakeTarget();
    Screen::SetSize(w, h);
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
    g.w = w > 0 ? w : 1080;
    g.h = h > 0 ? h : 2640;
    g.surface = SDL_CreateRGBSurfaceWithFormat(0, g.w, g.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!g.surface) {
        Debug::LogError(std::string("Headless surface could not be made: ") + SDL_GetError());
        return false;
    }
    g.renderer = SDL_CreateSoftwareRenderer(g.surface);
    if (!g.renderer) {
        Debug::LogError(std::string("Software renderer could not be made: ") + SDL_GetError());
        return false;
    }
    return true;
}

bool OpenWindow(int w, int h) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Debug::LogError(std::string("The display could not be opened: ") + SDL_GetError());
        return false;
    }
    if (w <= 0 || h <= 0) DefaultWindowSize(w, h);
    g.window = SDL_CreateWindow("Orchard", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!g.window) {
        Debug::LogError(std::string("The window could not be opened: ") + SDL_GetError());
        return false;
    }
    g.renderer = SDL_CreateRenderer(g.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!g.renderer) g.renderer = SDL_CreateRenderer(g.window, -1, SDL_RENDERER_SOFTWARE);
    if (!g.renderer) {
        Debug::LogError(std::string("No renderer for the window: ") + SDL_GetError());
        return false;
    }
    SDL_GetRendererOutputSize(g.renderer, &g.w, &g.h);
    MakeTarget();
    return true;
}

}  // namespace

namespace Graphics {

bool Init(bool headless, int w, int h) {
    if (g.open) Shutdown();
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
    ++g.generation;
    g.open = true;
    Screen::SetSize(g.w, g.h);
    return true;
}

void PollEvents() {
    if (!g.open) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                Application::Quit();
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) OnResize();
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT)
                    Input::FeedPointer(Input::PointerPhase::Down, FromWindow(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.state & SDL_BUTTON_LMASK)
                    Input::FeedPointer(Input::PointerPhase::Move, FromWindow(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT)
                    Input::FeedPointer(Input::PointerPhase::Up, FromWindow(e.button.x, e.button.y));
                break;
            case SDL_KEYDOWN:
                if (e.key.repeat) break;
                if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) Input::FeedBackKey();
                if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)
                    Input::FeedTextEnd();
                // Text fields read a backspace as "\b" in the typed text.
                if (e.key.keysym.sym == SDLK_BACKSPACE) Input::FeedText("\b");
                break;
            case SDL_TEXTINPUT:
                Input::FeedText(e.text.text);
                break;
            case SDL_TEXTEDITING:
                Input::FeedComposition(e.edit.text);
                break;
            default:
                break;
        }
    }
}

void SetFramePasses(FramePasses passes) {
    gPasses = passes;
}

void Render() {
    if (!g.open) return;
    ++g.frame;
    if (g.target) SDL_SetRenderTarget(g.renderer, g.target);
    SDL_RenderSetClipRect(g.renderer, nullptr);
    SDL_SetRenderDrawColor(g.renderer, 0, 0, 0, 255);
    SDL_RenderClear(g.renderer);
    if (gPasses.draw) gPasses.draw();
    SDL_RenderSetClipRect(g.renderer, nullptr);
    if (g.window) {
        SDL_SetRenderTarget(g.renderer, nullptr);
        if (g.target) SDL_RenderCopy(g.renderer, g.target, nullptr, nullptr);
        SDL_RenderPresent(g.renderer);
    }
    if (g.frame % 60 == 0) {
        if (gPasses.trim) gPasses.trim();
        SpriteCache::Trim();
    }
}

bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!g.open) return false;
    width = g.w, height = g.h;
    rgba.resize(size_t(g.w) * g.h * 4);
    if (g.surface) {
        SDL_LockSurface(g.surface);
        for (int y = 0; y < g.h; ++y) {
            auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(g.surface->pixels) +
                                                          size_t(y) * g.surface->pitch);
            for (int x = 0; x < g.w; ++x) {
                uint32_t p = row[x];
                uint8_t* d = &rgba[(size_t(y) * g.w + x) * 4];
                d[0] = uint8_t(p >> 16), d[1] = uint8_t(p >> 8), d[2] = uint8_t(p), d[3] = 255;
            }
        }
        SDL_UnlockSurface(g.surface);
        return true;
    }
    if (g.target) SDL_SetRenderTarget(g.renderer, g.target);
    int rc = SDL_RenderReadPixels(g.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), g.w * 4);
    if (g.target) SDL_SetRenderTarget(g.renderer, nullptr);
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
    if (gPasses.clear) gPasses.clear();
    if (g.target) SDL_DestroyTexture(g.target);
    if (g.renderer) SDL_DestroyRenderer(g.renderer);  // frees every texture made with it
    if (g.surface) SDL_FreeSurface(g.surface);
    if (g.window) SDL_DestroyWindow(g.window);
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g.target = nullptr, g.renderer = nullptr, g.surface = nullptr, g.window = nullptr;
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
    return g.frame;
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

void DrawQuad(SDL_Texture* texture, Vector2 center, Vector2 size, float degrees, Color color, bool flipX,
              bool flipY) {
    if (!g.renderer || size.x <= 0 || size.y <= 0 || color.a <= 0) return;
    SDL_FRect dst = ToSdl(center, size);
    bool rotated = std::abs(std::remainder(degrees, 360.0f)) > 0.01f;
    if (!texture && !rotated) {
        // Opaque fills skip blending: the software renderer blends every pixel otherwise.
        SDL_SetRenderDrawBlendMode(g.renderer, color.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(g.renderer, Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a));
        SDL_RenderFillRectF(g.renderer, &dst);
        SDL_SetRenderDrawBlendMode(g.renderer, SDL_BLENDMODE_BLEND);
        return;
    }
    if (texture) {
        // Turned copies are smoothed by the renderer (a triangle pair would be
        // sampled without filtering by the software renderer).
        SDL_SetTextureColorMod(texture, Byte(color.r), Byte(color.g), Byte(color.b));
        SDL_SetTextureAlphaMod(texture, Byte(color.a));
        int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
        if (!rotated && !flip)
            SDL_RenderCopyF(g.renderer, texture, nullptr, &dst);
        else
            SDL_RenderCopyExF(g.renderer, texture, nullptr, &dst, rotated ? ToSdlAngle(degrees) : 0, nullptr,
                              static_cast<SDL_RendererFlip>(flip));
        return;
    }
    // A turned flat quad: two triangles.
    float r = float(ToSdlAngle(degrees)) * DEG2RAD, c = std::cos(r), sn = std::sin(r);
    SDL_Color col{Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a)};
    float cx = dst.x + dst.w / 2, cy = dst.y + dst.h / 2, hx = dst.w / 2, hy = dst.h / 2;
    const float corners[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        float x = corners[i][0], y = corners[i][1];
        v[i] = {{cx + x * c - y * sn, cy + x * sn + y * c}, col, {0, 0}};
    }
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(g.renderer, nullptr, v, 4, idx, 6);
}

void FillRect(Rect screen, Color color) {
    DrawQuad(nullptr, screen.center(), {screen.width, screen.height}, 0, color);
}

void SetClip(const Rect* screen) {
    if (!g.renderer) return;
    if (!screen) {
        SDL_RenderSetClipRect(g.renderer, nullptr);
        return;
    }
    SDL_Rect r = ToSdl(*screen);
    SDL_RenderSetClipRect(g.renderer, &r);
}

}  // namespace Gfx
