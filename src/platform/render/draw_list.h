#pragma once
// The frame as a list of draw commands (render internal). The draw passes
// record into it through Gfx; the backend compares each frame's list with the
// last one and redraws only the screen rectangles where they differ.

#include <SDL2/SDL.h>

#include <cstdint>
#include <vector>

struct DrawCmd {
    SDL_Texture* texture = nullptr;  // null: a flat colour
    uint64_t serial = 0;             // the texture's identity (addresses are reused)
    SDL_FRect dst{};                 // SDL's pixels, top-left origin
    float angle = 0;                 // SDL's degrees (clockwise), 0 unturned
    SDL_Color color{255, 255, 255, 255};
    uint8_t flip = 0;  // SDL_RendererFlip bits
    bool clipped = false;
    SDL_Rect clip{};

    uint64_t Hash() const;
    bool SameAs(const DrawCmd& o) const;
    // The pixels it may touch: the turned box, within its clip.
    SDL_Rect Bounds() const;
};

using DrawList = std::vector<DrawCmd>;

// Screen rectangles to redraw; overlapping ones are merged.
class Damage {
public:
    void Add(SDL_Rect r);
    void All(int w, int h);
    bool full() const { return _full; }
    bool empty() const { return !_full && _rects.empty(); }
    const std::vector<SDL_Rect>& rects() const { return _rects; }
    long long area() const;
    void Clear();

private:
    std::vector<SDL_Rect> _rects;
    bool _full = false;
};

namespace DrawLists {

// What changed between two frames' lists. Commands are matched as a multiset,
// so one piece that moves damages only its old and new boxes; commands that
// stayed but changed their drawing order damage the whole screen.
void Compare(const DrawList& before, const DrawList& after, int w, int h, Damage& out);

// Puts a textured command where the software path draws it: whole pixels and
// angles in the copies' steps. A piece that jiggles by less than that then
// records the same command and costs no redraw.
void Snap(DrawCmd& cmd);
// Executes one command on the current target. The software renderer gets
// exact-size copies (turned, flipped or scaled ones come from a small cache),
// since its rotating and scaling blits cost several times a plain one.
void Execute(SDL_Renderer* renderer, const DrawCmd& cmd, bool software, int targetW, int targetH);
// The same command as the plain SDL calls, no cache (the benchmark's baseline).
void ExecuteBare(SDL_Renderer* renderer, const DrawCmd& cmd);
// Ends the frame for the copies: `stretched` gets the areas drawn this frame
// from a copy of another size (a picture changing size), which the next frame
// redraws, with an exact copy if the size held.
void NextFrame(std::vector<SDL_Rect>& stretched);
size_t StretchedThisFrame();
// Frees the transformed copies (before the renderer goes).
void ClearCache();
// Bytes held by transformed copies.
size_t cacheBytes();
// Transformed copies made since the last call.
int TakeCopiesMade();

}  // namespace DrawLists
