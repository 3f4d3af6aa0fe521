#include "platform/services/vibration_mng.h"

#include <SDL.h>

#include <string>

#include "platform/render/graphics.h"
#include "platform/scene/log.h"

namespace {

// The first connected controller that can rumble, opened on first use. A
// headless run never touches the controller subsystem.
SDL_GameController* Rumbler() {
    static SDL_GameController* controller = nullptr;
    if (Graphics::isHeadless()) return nullptr;
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return nullptr;
    if (controller && SDL_GameControllerGetAttached(controller)) return controller;
    controller = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* c = SDL_GameControllerOpen(i);
        if (c && SDL_GameControllerHasRumble(c)) return controller = c;
        if (c) SDL_GameControllerClose(c);
    }
    return nullptr;
}

void Rumble(int64_t milliseconds) {
    if (SDL_GameController* c = Rumbler()) {
        Uint32 ms = milliseconds > 0xFFFF ? 0xFFFF : Uint32(milliseconds > 0 ? milliseconds : 0);
        SDL_GameControllerRumble(c, 0x7FFF, 0xFFFF, ms);
    }
}

}  // namespace

bool VibrationMng::HasVibrator() {
    return Rumbler() != nullptr;
}

void VibrationMng::ShortVibration() {
    if (HasVibrator()) Vibrate(3);
}

void VibrationMng::Vibrate(int64_t milliseconds) {
    Debug::Log("Vibrate: " + std::to_string(milliseconds) + " ms");
    Rumble(milliseconds);
    if (milliseconds >= HANDHELD_THRESHOLD_MS) {
        // The controller's rumble above already covers it; the line marks it.
        Debug::Log("Vibrate: standard handheld vibration");
    }
}

void VibrationMng::PlaySystemSound(int) {}
