/*
 * Forwards sound requests to one installed function pointer and drops them while none is set.
 */
#include "core/sound_effects.h"

namespace SoundEffects {

namespace {
void (*gPlayer)(std::string_view, float) = nullptr;
}

void Play(std::string_view name, float gain) {
    if (gPlayer) gPlayer(name, gain);
}

void SetPlayer(void (*player)(std::string_view, float)) {
    gPlayer = player;
}

}  // namespace SoundEffects
