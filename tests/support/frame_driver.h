#pragma once
// Drives whole frames on the fixed clock without a window or renderer: the
// main loop's game phases. Header-only so benchmarks, which do not link the
// test support library, can use it too.

#include "platform/app/app.h"

struct FrameDriver {
    static constexpr double FRAME_SECONDS = 1.0 / 30;

    // Runs `frames` frames of 1/30 s real time (scaled by the time scale).
    static void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) App::Tick(FRAME_SECONDS);
    }

    // A fresh world for the next test case.
    static void Reset() { App::ResetWorld(); }
};
