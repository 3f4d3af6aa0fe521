#pragma once
// Takes down a round as the stage sees it, for its replay: the seed and the
// screen at the start, every frame's time step, and each input at the
// stage's own entry points (the touch area, the held touch's frames, the
// keys' moves and drops, the buttons), tagged with its frame and with
// whether it came before or after that frame's physics.

#include <cstdint>
#include <memory>
#include <vector>

#include "protocol/replay.h"

namespace RoundRules {
// Raised whenever a change to the round's rules, pieces or physics set-up
// could change where a replay's pieces go: older replays are then refused.
inline constexpr uint32_t VERSION = 2;
uint32_t PhysicsVersion();
}  // namespace RoundRules

class ReplayRecorder {
public:
    // The round begins in this frame; reads the random source and the screen.
    void Begin();
    // Frames since the last call get their time step (called every frame of the round).
    void Frame();
    void Note(Replay::Input input, float value = 0);
    void SetChanges(int32_t changes);
    // The round ended with `score`: the encoded replay (empty when none was
    // being taken, or when a frame went missing and it could not replay).
    std::vector<uint8_t> Finish(uint32_t score);
    bool active() const { return _active; }

private:
    void NoteScreen();

    bool _active = false;
    bool _broken = false;
    int64_t _startFrame = 0;
    int _width = 0, _height = 0;  // the screen's size in the last frame seen
    Replay::Round _round;
};
