#pragma once
// The frame's game phases with nothing that draws, sounds or goes on the
// network: the round's simulation (what the ranking server's verifier plays)
// runs on this alone, and App::Tick runs it with the app's services put in
// at their places. One tick:
//   time -> input -> pointer events -> input hook -> fixed-step physics +
//   contacts -> first frames -> update -> frame tasks -> tweens ->
//   late update -> deferred destruction -> layout

#include <functional>

namespace World {

// What the app adds to a tick, each at its point (null: nothing there).
struct Services {
    void (*afterClock)() = nullptr;    // the frame's time is set (the sound clock follows it)
    void (*afterPhysics)() = nullptr;  // the ad network's events
    void (*afterUpdate)() = nullptr;   // arrived answers, before the tasks waiting for them run
};

void Tick(double unscaledDt, const Services& services = {});
// Called in every tick's input phase, after the pointer events and before
// physics: a replay feeds its recorded inputs here. Empty: none.
void SetInputHook(std::function<void()> hook);
// Empties the scene and every runtime (tasks, tweens, physics, clock,
// input) for a fresh start in the same process.
void Reset();

}  // namespace World
