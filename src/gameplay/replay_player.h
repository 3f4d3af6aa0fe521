#pragma once
// Plays a replay through the round's simulation alone: the play camera, the
// play field and the stage's rules, without its screen, dialogs, sound or
// saved data. Frames run through World::Tick with the recorded time steps, and
// each recorded input goes to the stage entry point it was taken at, in the
// same phase of its frame: inputs from before physics through the app's
// input hook, the rest from this component's Update, which runs before every
// other one since it is the scene's first.

#include <cstdint>
#include <span>
#include <string>

#include "platform/scene/scene.h"
#include "protocol/replay.h"

class StageDisplayMng;

class ReplayPlayer : public Component {
public:
    // An empty scene, then this player, the camera and the play field for
    // the round's screen. The round itself begins in the first frame after.
    static ReplayPlayer* Build(const Replay::Round& round);

    void Update() override;
    void OnDestroy() override;

    StageDisplayMng* Stage() const;
    // Frames of the round played so far.
    uint32_t framesPlayed() const;
    bool done() const { return framesPlayed() >= _round.frameTimes.size(); }
    // The next frame's time step (seconds); 0 once done.
    float nextFrameTime() const;
    // Why the replay did not play as recorded; empty while it does.
    const std::string& fault() const { return _fault; }
    // After the last frame: the round ended in it with the recorded score.
    bool EndedAsRecorded(std::string& why) const;

private:
    void BeforePhysics();
    void BeginRound();
    void Apply(bool afterPhysics);
    void Play(const Replay::Event& e);

    Replay::Round _round;
    int64_t _firstFrame = 0;  // Time::frameCount() of the round's frame 0
    size_t _next = 0;         // the next event
    Ref<GameObject> _stage;
    std::string _fault;
};

namespace RoundReplay {

inline constexpr double CPU_SECONDS = 10;          // per replay; a 5-minute round takes well under one
inline constexpr uint64_t MAX_DRAWS = 10'000'000;  // draws before a round: skipping them takes ~10 ms

struct Verdict {
    bool ok = false;
    std::string error;
    uint32_t score = 0;
    uint32_t frames = 0;
    uint64_t seed = 0;
    uint32_t version = 0;
};

// Checks the file and plays its round in a fresh scene (the scene is empty
// afterwards). Runs on the calling thread; at most `cpuSeconds` of its CPU time.
Verdict Verify(std::span<const uint8_t> file, double cpuSeconds = CPU_SECONDS);
// {"ok":true,"score":S,"frames":F,"seed":N,"version":V} or {"ok":false,"error":"..."}
std::string ToJson(const Verdict& verdict);
// The file's round, checked as Verify checks it; nothing with `error` set.
std::optional<Replay::Round> Read(std::span<const uint8_t> file, std::string& error);

}  // namespace RoundReplay
