#pragma once
// The help page's pictures, drawn from the game's own sprites: the chain of
// the eleven kinds, and a small tile beside each step that a picture makes
// clearer (sliding the hanging piece, a merge, the vanishing watermelons,
// the change and rotate buttons, the pile reaching the line).

#include <string_view>

#include "platform/ui/ui.h"

namespace HelpPictures {

inline constexpr Vector2 TILE{168, 124};  // canvas units
inline constexpr float TILE_LEFT = 18;    // from the row's left edge

// A tile named "picture<key>" on the left of `row`, vertically centred; null
// for a step whose text needs no picture.
RectTransform* Step(GameObject& row, std::string_view key);

// A row named "chainPicture" of the eleven kinds in merge order, smallest to
// largest, `width` wide; returns its height.
float Chain(GameObject& steps, float width);

}  // namespace HelpPictures
