#pragma once
// The game's sound effects by name, for the code that the round's simulation
// links (the stage, its pieces, the game's buttons). The effects manager
// plays them while it is alive; without it (the simulation alone) nothing
// plays and nothing of the sound device is linked.

#include <string_view>

namespace SoundEffects {

// `gain` (0..1) of the effect volume.
void Play(std::string_view name, float gain = 1);
// Installed by the effects manager when it is made; null: silence.
void SetPlayer(void (*player)(std::string_view name, float gain));

}  // namespace SoundEffects
