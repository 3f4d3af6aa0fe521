#pragma once
// What a sprite holds, and the table through which the rasterising backend
// (sprite.cpp: librsvg, SDL_image and the text engine) decodes sprites'
// images (src/platform only). Linking the backend installs it before any
// sprite is made; without it (the round's simulation) a sprite takes its
// size from its file (ImageSize) and has nothing to draw.

#include <memory>
#include <string>

#include "platform/render/sprite.h"
#include "platform/scene/math.h"

struct ImageSource;  // the backend's decoded image

struct SpriteData {
    std::string key;
    Vector2 size;
    bool solid = false;                   // made by Sprite::Solid: a rectangle of its colour
    std::shared_ptr<ImageSource> source;  // null for solid sprites, and without the backend
};

namespace SpriteBackend {

struct Functions {
    // Null with `error` when the image cannot be read.
    std::shared_ptr<ImageSource> (*load)(const std::string& path, std::string& error) = nullptr;
    std::shared_ptr<ImageSource> (*fromSvg)(const std::string& key, const std::string& svgText,
                                            std::string& error) = nullptr;
    std::shared_ptr<ImageSource> (*fromText)(const std::string& key, const TextArt& art) = nullptr;
    Vector2 (*pixelSize)(const ImageSource& source) = nullptr;  // the image's own size
};
// Returns true, so that a backend can install itself in a static initialiser.
bool Install(const Functions& functions);
// Forgets the sprites that nobody holds any more (the draw pass's trim).
void ForgetUnused();

}  // namespace SpriteBackend
