#pragma once
// The eleven piece templates, smallest first, and the share of the play
// region each kind covers.

#include <string>
#include <vector>

#include "gameplay/fruits_template.h"
#include "gameplay/object_2d_mng.h"

namespace FruitsCatalog {

// Side of a piece's bounding box on the reference screen, world units. The
// container is 10.8 wide there: two Watermelons (5.06) sit side by side with
// room to spare, and each kind is about 1.15 to 1.3 times the one before, so
// a merge visibly grows a piece without jamming the pile.
constexpr float REFERENCE_SIDE[Consts::FRUITS_TYPE_COUNT] = {0.92f, 1.21f, 1.55f, 1.90f, 2.24f, 2.65f,
                                                             3.05f, 3.45f, 3.91f, 4.43f, 5.06f};
// The circle collider's radius in sprite units (the sprite is 1 x 1): the
// round body of every drawing; stems and leaves stick out of it.
constexpr float COLLIDER_RADIUS = 0.45f;

// The drawing of a kind, under assets/.
std::string ArtPath(Consts::FruitsType kind);

std::vector<FruitsTemplateRef> MakeTemplates();
std::vector<Object2DMng::FruitsRatio> MakeRatioList();

}  // namespace FruitsCatalog
