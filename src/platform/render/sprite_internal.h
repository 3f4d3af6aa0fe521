#pragma once
// Sprite textures for the draw passes (src/platform only).

#include <cstdint>
#include <vector>

#include "platform/render/sprite.h"

struct SDL_Texture;

namespace SpriteCache {

// A texture of the sprite's image made for about `pixels` on screen (vector
// images are rasterised near that size; raster images as they are). Null for
// a solid sprite or when there is no renderer.
SDL_Texture* TextureFor(const Sprite& sprite, Vector2 pixels);
// Drops textures that went unused for a while.
void Trim();

// Rasterises the sprite's image at exactly w x h pixels into straight ARGB,
// row 0 on top (no renderer needed). False for solid or broken sprites.
bool Rasterize(const Sprite& sprite, int w, int h, std::vector<uint32_t>& argb);

}  // namespace SpriteCache
