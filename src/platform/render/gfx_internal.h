#pragma once
// Drawing primitives of the SDL backend, for the platform's own draw passes.
// Everything here takes screen pixels with the origin at the bottom left;
// only graphics_sdl.cpp knows that SDL counts rows from the top.
// Not for game code: include it from src/platform/*.cpp only.

#include <cstdint>
#include <vector>

#include "platform/scene/math.h"

struct SDL_Texture;

namespace Gfx {

// True while a renderer exists (textures can be made and drawn).
bool ready();
// Bumped each time the renderer is recreated; textures from an older
// generation died with their renderer and must not be touched.
uint32_t generation();
// Frames drawn so far; caches use it to drop what went unused.
int64_t frame();

// Longest side of a texture made for a sprite, label or panel.
inline constexpr int MAX_TEXTURE_SIDE = 4096;
// Cached textures unused for this many drawn frames are freed.
inline constexpr int64_t UNUSED_FRAMES = 300;
// A cached texture made by an older renderer, or unused for a while.
inline bool Stale(uint32_t madeIn, int64_t lastUsed) {
    return madeIn != generation() || frame() - lastUsed > UNUSED_FRAMES;
}

// A texture from straight (not premultiplied) ARGB pixels; row 0 is the
// image's top row, as image files store it.
SDL_Texture* CreateTexture(const uint32_t* argb, int w, int h);
// A white texture whose alpha is `alpha` (w x h, row 0 on top); tinted when drawn.
SDL_Texture* CreateAlphaTexture(const uint8_t* alpha, int w, int h);
// Frees a texture if it belongs to the current renderer.
void DestroyTexture(SDL_Texture* t, uint32_t generation);

// Which layer the following commands belong to: the backdrop (camera
// backgrounds, canvases behind the world) is cached apart from the scene.
enum class Layer { Backdrop, Scene };
void SetLayer(Layer layer);

// A quad: centre and size in screen pixels, rotated counter-clockwise by
// `degrees` about its centre. Null texture: a flat colour.
void DrawQuad(SDL_Texture* texture, Vector2 center, Vector2 size, float degrees, Color color,
              bool flipX = false, bool flipY = false);
void FillRect(Rect screen, Color color);
// Restricts drawing to a screen rectangle; null lifts the restriction.
void SetClip(const Rect* screen);

}  // namespace Gfx
