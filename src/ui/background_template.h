#pragma once
// The dimmed overlay every dialog sits on.

#include "platform/scene/scene.h"

// How far the overlay reaches past the safe area on each side (canvas units),
// so the notch and home-bar strips dim too.
inline constexpr float OVERLAY_OVERHANG = 600;

TemplateRef MakeBackgroundTemplate();
