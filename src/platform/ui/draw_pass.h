#pragma once
// The frame's draw passes (draw.cpp): layout, camera backgrounds, backdrop
// canvases, world sprites per camera, overlay canvases.

namespace DrawPass {
void DrawFrame();
void Trim();   // frees cached textures that went unused
void Clear();  // frees every cached texture (before the renderer goes)
// Hands the passes to the display backend, which calls them from Render().
void Install();
}  // namespace DrawPass
