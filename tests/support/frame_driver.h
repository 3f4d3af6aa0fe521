#pragma once
// Drives whole frames on the fixed clock without a window or renderer:
// physics, then the scene's phases in the main loop's order. Header-only so
// benchmarks, which do not link the test support library, can use it too.

#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/task.h"
#include "platform/time.h"

struct FrameDriver {
    static constexpr double kFrameSeconds = 1.0 / 30;

    // Runs `frames` frames of 1/30 s real time (scaled by the time scale).
    static void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            Time::BeginFrame(kFrameSeconds);
            Physics2D::Simulate(Time::deltaTime());
            Scene& scene = Scene::Get();
            scene.RunFirstFrames();
            scene.RunUpdate();
            TaskScheduler::Tick();
            scene.RunLateUpdate();
            scene.FlushDestroyed();
        }
    }

    // A fresh world for the next test case.
    static void Reset() {
        Scene::Get().Clear();
        TaskScheduler::StopAll();
        Physics2D::Reset();
        Time::Reset();
    }
};
