#pragma once
// UI draw order, shared by the draw pass and hit-testing (src/platform only).

#include <vector>

#include "platform/ui/ui.h"

namespace UiOrder {

// Active graphics of the canvases in one layer, in the order they are drawn:
// canvases by sortingOrder (then creation), each canvas's tree depth first,
// an object's graphics in component order. Hit-testing walks it backwards.
void Collect(bool behindWorld, std::vector<Graphic*>& out);

// The same graphics with what the draw pass needs from above them, carried
// down the walk instead of looked up again from every graphic.
struct Drawn {
    Graphic* graphic;
    float groupAlpha;  // as GroupAlpha
    bool clipped;      // as ClipRect
    Rect clip;
    float rootScale;  // as Graphic::rootScale
};
void CollectDrawn(bool behindWorld, std::vector<Drawn>& out);

// Combined alpha of the canvas groups at and above this object.
float GroupAlpha(const GameObject& o);
// False when a canvas group at or above this object stops hits (blocksRaycasts off).
bool GroupsAllowHits(const GameObject& o);

// Screen rectangle this object is clipped to by the masks above it; false
// when no mask applies.
bool ClipRect(const GameObject& o, Rect& clip);

}  // namespace UiOrder

// Drawn by the first canvas above it? (Nested canvases draw with their host.)
bool IsRootCanvas(const Canvas& c);
