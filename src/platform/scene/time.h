#pragma once
// Frame time. Game time is scaled by the time scale (0 pauses physics, tweens
// and game-time waits); real time is not.

#include <cstdint>

class Time {
public:
    static constexpr float fixedDeltaTime = 0.02f;  // physics step, game seconds

    static float deltaTime() { return _deltaTime; }  // game seconds of this frame
    static float unscaledDeltaTime() { return _unscaledDeltaTime; }
    static double time() { return _time; }  // game seconds since start
    static double realtimeSinceStartup() { return _realtime; }
    static float timeScale() { return _timeScale; }
    static void SetTimeScale(float s) { _timeScale = s < 0 ? 0 : s; }
    static int64_t frameCount() { return _frameCount; }

    // Called by the main loop at the start of each frame with the real time
    // that passed (1/30 s exactly on the fixed clock).
    static void BeginFrame(double unscaledDt) {
        _unscaledDeltaTime = float(unscaledDt);
        _deltaTime = float(unscaledDt * _timeScale);
        _time += _deltaTime;
        _realtime += unscaledDt;
        ++_frameCount;
    }
    // The frame's game time again from its real time and the time scale now:
    // the main loop calls it after input, whose handlers may have paused.
    static void ApplyTimeScale() {
        _time -= _deltaTime;
        _deltaTime = _unscaledDeltaTime * _timeScale;
        _time += _deltaTime;
    }
    static void Reset() {
        _deltaTime = _unscaledDeltaTime = 0;
        _time = _realtime = 0;
        _timeScale = 1;
        _frameCount = 0;
    }

private:
    static inline float _deltaTime = 0;
    static inline float _unscaledDeltaTime = 0;
    static inline double _time = 0;
    static inline double _realtime = 0;
    static inline float _timeScale = 1;
    static inline int64_t _frameCount = 0;
};
