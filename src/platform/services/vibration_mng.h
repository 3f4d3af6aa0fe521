#pragma once
// The device's vibrator. The desktop build has none of its own: it logs each
// request and rumbles a connected game controller that can.

#include <cstdint>

class VibrationMng {
public:
    // From this length on a request also triggers the standard handheld buzz.
    static constexpr int64_t HANDHELD_THRESHOLD_MS = 1000;

    // True when something can vibrate (a game controller with rumble here).
    static bool HasVibrator();
    // A tap-length buzz (3 ms) where something can vibrate.
    static void ShortVibration();
    static void Vibrate(int64_t milliseconds);
    static void PlaySystemSound(int n);
};
