#pragma once
// Builds the scene's permanent world: the play camera and the play field
// (container, catcher, spawn point, game-over line and sensor, celebration
// effect, piece templates), laid out for the current screen.

#include "gameplay/stage_layout.h"
#include "platform/scene/scene.h"

class Object2DMng;
class Camera;

namespace PlayFieldBuilder {

// Values the scene may set on the play field; the defaults are the game's.
struct Settings {
    // At 30 frames per second a finger's displacement x (1/30 s x 30) moves the piece one to one.
    float blockSpeed = 30;
    // The view is 26.4 units tall: at 0.7 a drop onto the empty floor took 2.3 s and a round
    // felt slow; at 2 it takes 1.4 s, and a drop onto a pile about a second.
    float blockGravityScale = 2.0f;
    float blockMass = 1;
    float blockAngularDrag = 0;
};

// "Main Camera" with CameraController and CoordinateUtility.
Camera* BuildCamera(const StageLayout::View& view);
// "Object2DMng" and everything under it.
Object2DMng* BuildPlayField(const StageLayout::View& view, const Settings& settings = {});

}  // namespace PlayFieldBuilder
