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
// What Render() draws between clearing and presenting, and how the drawing's
// caches are trimmed and freed. The layer that owns the draw list installs it
// (DrawPass::Install), so the backend need not know canvases or sprites.
struct FramePasses {
    void (*draw)() = nullptr;
    void (*trim)() = nullptr;   // every 60 frames
    void (*clear)() = nullptr;  // before the renderer goes
};
void SetFramePasses(FramePasses passes);
bool SavePng(const std::string& path);
// The last drawn frame as RGBA bytes, top row first (what SavePng writes).
bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);
void Shutdown();

bool isHeadless();
bool isOpen();  // between a successful Init and Shutdown

}  // namespace Graphics
