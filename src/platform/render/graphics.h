#pragma once
// Display backend used by the main loop (window or offscreen surface, event
// polling, drawing the frame). Game code never calls this.

#include <cstdint>
#include <string>
#include <vector>

namespace Graphics {

// Opens the window (or the offscreen surface when headless) at w x h pixels.
bool Init(bool headless, int w, int h);
// Drains window events into Input (mouse as touch 0, Escape as the back key,
// text input); asks Application to quit when the window closes.
void PollEvents();
// Draws cameras (world sprites), then canvases, and presents.
void Render();
bool SavePng(const std::string& path);
// The last drawn frame as RGBA bytes, top row first (what SavePng writes).
bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);
void Shutdown();
bool isHeadless();
bool isOpen();  // between a successful Init and Shutdown

}  // namespace Graphics
