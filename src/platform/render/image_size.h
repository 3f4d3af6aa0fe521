#pragma once
// An image's own size in pixels read from its file alone, with no decoder:
// an SVG root's width and height (its viewBox when they are missing or
// relative), a PNG's header. Sizes come out as librsvg (at 96 dpi) and
// SDL_image give them, so a sprite is as large without the drawing backend
// (the round's simulation) as with it; em and ex, which librsvg sizes from
// a font, count as relative here (no drawing of the game uses them).

#include <optional>
#include <string>
#include <string_view>

#include "platform/scene/math.h"

namespace ImageSize {

// Null with `error` when the file cannot be read or is neither an SVG nor a PNG.
std::optional<Vector2> OfFile(const std::string& path, std::string& error);
// SVG text: null with `error` when no <svg> root is found.
std::optional<Vector2> OfSvg(std::string_view svg, std::string& error);
// The bytes of a PNG file (the header is enough).
std::optional<Vector2> OfPng(std::string_view bytes, std::string& error);

}  // namespace ImageSize
