#include "core/game_manager.h"

#include <string>

#include "core/number_format.h"

#include "platform/render/render.h"
#include "platform/scene/log.h"
#include "platform/scene/time.h"

void GameManager::OnFirstFrame() {
    Application::SetTargetFrameRate(TARGET_FRAME_RATE);
    Screen::SetOrientation(Screen::Orientation::Portrait);
    // The tween runtime already kills tweens with their target (safe mode),
    // reuses its slots and reports only errors, so it needs no settings here.
    Debug::SetEnabled(debugLogEnabled);
}

void GameManager::OutPupFramerate() {
    ++frameCount;
    float now = float(Time::realtimeSinceStartup());
    float elapsed = now - prevTime;
    if (elapsed < 0.5f) return;
    Debug::Log(FloatToString(float(frameCount) / elapsed) + "fps");
    frameCount = 0;
    prevTime = now;
}

void SetupNativeLeakDetection::OnFirstFrame() {}
