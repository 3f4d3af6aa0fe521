#pragma once
// Builds the game's one scene (managers, canvases, camera, screens).
void BuildGameScene();
// A throwaway scene for engine checks: labelled circles falling onto a floor
// and a button that changes a label.
void BuildDemoScene();
// The first picture of the window, shown while the game scene loads.
void BuildSplashScene();
namespace Replay {
struct Round;
}
// A finished round's replay, played on screen at its own pace (orchard --replay).
void BuildReplayScene(const Replay::Round& round);
