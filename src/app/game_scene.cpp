#include "app/game_scene.h"

// Replaced by the real scene as the game's layers land.
void BuildGameScene() { BuildDemoScene(); }
