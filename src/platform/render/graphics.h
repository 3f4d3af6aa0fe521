#pragma once
// Display backend used by the main loop (window or offscreen surface, event
// polling, drawing the frame). Game code never calls this.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/math.h"

namespace Graphics {

// Opens the window (or the offscreen surface when headless) at w x h pixels.
// A window without a size takes the one saved by the last run, else a
// portrait strip 90% of the display's height; the play area keeps the shape
// it starts with and is letterboxed in whatever shape the window takes.
bool Init(bool headless, int w, int h);
// Where the window's size and position are kept between runs (before Init).
void SetPlacementFile(const std::string& path);
// The safe area in pixels of the starting screen; it scales with the play area.
void SetSafeArea(Rect pixels);
// Drains window events into Input (mouse as touch 0 within the play area,
// keys and game controllers as Input keys and game buttons, text input, F11
// fullscreen); asks Application to quit when the window closes.
void PollEvents();
// F11: a window goes fullscreen on its display or back; headless, nothing.
void ToggleFullscreen();
// While the window is minimised or hidden, sleeps in the event queue.
void WaitWhileHidden();
// Sleeps in the event queue for at most `ms`; true as soon as an event is
// waiting (left there for PollEvents), false after the time or without a window.
bool WaitForEvent(int ms);
// Draws cameras (world sprites), then canvases, redrawing only what changed
// since the last frame, and presents when anything did.
void Render();
// Presents the last drawn frame again once the window is mapped (at most
// `timeoutMs` of waiting): the first picture must not go to an unmapped window.
void PresentWhenMapped(int timeoutMs);
// The next Render draws the whole scene again (the backdrop stays cached).
void Invalidate();
struct FrameStats {
    int commands = 0;           // draw commands recorded
    long long drawnPixels = 0;  // pixels redrawn
    bool full = false;          // everything was redrawn
    bool presented = false;
    int copiesMade = 0;  // turned or scaled copies made for the software renderer
};
FrameStats lastFrameStats();
// The last frame's draw commands again, as the plain SDL calls (no caches, no
// damage tracking), presented: the benchmark's baseline.
void DrawLastFrameBare();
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
