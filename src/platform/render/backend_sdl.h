#pragma once
// State shared by the SDL backend's two halves: drawing and presenting
// (graphics_sdl.cpp), window events and input devices (window_sdl.cpp).

#include <SDL2/SDL.h>

#include <string>

#include "platform/render/draw_list.h"
#include "platform/render/letterbox.h"
#include "platform/scene/math.h"

namespace Backend {

struct State {
    bool open = false;
    bool headless = false;
    bool software = false;  // the renderer is SDL's software one
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* surface = nullptr;   // headless: what the renderer presents into
    SDL_Texture* frame = nullptr;     // the play area as last drawn; kept between frames
    SDL_Texture* backdrop = nullptr;  // camera backgrounds and the canvases behind the world
    int w = 0, h = 0;                 // the play area (the game's screen), pixels
    int outW = 0, outH = 0;           // the drawable (window pixels, high-DPI included)
    Letterbox::Placement placement;   // the play area within the drawable
    float aspect = 0;                 // width / height of the play area, fixed at start
    Rect safeAreaShare{0, 0, 0, 0};   // --safe-area as shares of the screen (0 width: none)
    uint32_t generation = 1;
    int64_t frameCount = 0;
    bool visible = true;       // false while minimised or hidden: nothing is drawn
    bool needPresent = true;   // the window lost its picture (exposed, resized)
    bool needRedraw = true;    // the whole scene must be drawn again
    bool needBackdrop = true;  // the backdrop texture too (new targets)
    bool pointerDown = false;  // a press inside the play area is held
    std::string placementFile;
    SDL_Rect windowed{0, 0, 0, 0};  // size and position outside fullscreen
    SDL_Point minimum{0, 0};        // the smallest window, points
    // A placement the window must take (restored at start, or leaving
    // fullscreen) but that the window manager may shift by its frame: put
    // right when it reports another, a few times at most.
    SDL_Rect wanted{0, 0, 0, 0};
    int wantedTries = 0;
};
State& Get();

// Re-reads the drawable size and refits the play area; new targets when it changed.
void Refit();
// A window event, key, button or controller event.
void Handle(const SDL_Event& e);
// Saves the window's placement for the next start (no-op without a file).
void SavePlacement();
// The placement saved by the last run, brought onto a connected display.
bool LoadPlacement(SDL_Rect& out, bool& fullscreen);
// Moves and sizes the window to g.wanted while corrections are left.
void KeepWantedPlacement();
void OpenControllers();
void CloseControllers();

}  // namespace Backend
