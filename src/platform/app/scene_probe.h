#pragma once
// Where an object is on screen and what it says, for the automation channel
// and tests.

#include <optional>
#include <string>

#include "platform/scene/math.h"

class GameObject;

namespace SceneProbe {

// Screen-pixel box of an object: its UI rectangle; else its sprite's bounds
// through the main camera; else a point at its position through the main
// camera (or the position itself when there is no camera).
Rect ScreenRectOf(const GameObject& o);
inline Vector2 ScreenPointOf(const GameObject& o) {
    return ScreenRectOf(o).center();
}
// Of the active objects with that name, the one drawn on top (the last whose
// own or child graphics the UI draws; else the last in the scene's order), as a
// finger pressing where it shows would meet it. Null when none is active.
GameObject* TopmostActive(const std::string& name);
// The text of the label on the object, else of its first active label below
// it; nothing when there is none.
std::optional<std::string> TextOf(const GameObject& o);

}  // namespace SceneProbe
