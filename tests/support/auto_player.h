#pragma once
// The real game, headless and in-process, and an automatic player for it.
//
// HeadlessGame initialises the app once per process (offscreen video, dummy
// audio, fixed clock, a private data directory) and builds a fresh game
// scene per session, exactly as `orchard` does: the home screen runs its
// start-up on the second frame, and Start then presses its start button. AutoPlayer drops each piece at a
// chosen x through the same touches a person makes on the stage's touch area (press, drag, release), one
// App::Frame() at a time.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/consts.h"
#include "platform/scene/math.h"

class StageDisplayMng;
class Object2DMng;
class Fruits;
class GameObject;

struct GameScreen {
    int width = 1080, height = 2640;
    std::optional<Rect> safeArea;  // pixels, origin bottom left; none: the whole screen
};

class HeadlessGame {
public:
    // App::Init in headless mode; false if the offscreen display cannot open.
    static bool Init();
    // A fresh scene and an empty store. `beforeBuild` may store values that
    // the game's start-up then loads. Runs the frames until the first piece hangs.
    static void Start(uint64_t seed, const GameScreen& screen = {},
                      const std::function<void()>& beforeBuild = nullptr);
    // The same up to the home screen's start-up, without starting a round.
    static void StartHome(uint64_t seed, const GameScreen& screen = {},
                          const std::function<void()>& beforeBuild = nullptr);
    static void Frames(int n = 1);
    // Each later frame's real seconds from `next` (as a window's vary)
    // instead of the fixed clock's 1/30 s; empty restores the fixed clock.
    static void SetFrameTimes(std::function<double()> next);
    // Frame times of a window at 24 to 144 Hz with hitches now and then;
    // resized (as a window is letterboxed again, to a size of a slightly
    // other shape) when `resizeAt` frames have passed.
    static std::function<double()> UnevenFrames(uint64_t seed, int resizeAt = -1);
    // Frames until `done` holds (checked before each frame); false after `maxFrames`.
    static bool FramesUntil(const std::function<bool()>& done, int maxFrames);
    static void Stop();  // empties the scene
    // Presses and releases at the centre of `o`, one frame each, through the
    // real input queue.
    static void Click(GameObject* o);
    // Frames until no cover holds taps off (a result's first moments); false
    // when one is still there after a second.
    static bool UntilTapsAreTaken();

    static StageDisplayMng* Stage();
    static Object2DMng* Field();
    // The current piece while it hangs under the catcher, else null.
    static Fruits* HangingPiece();
    // Screen pixels of a world point through the play camera.
    static Vector2 ScreenOf(Vector2 world);
};

class AutoPlayer {
public:
    // What a policy sees before a drop.
    struct View {
        Consts::FruitsType current;
        Consts::FruitsType next;
        float minX, maxX;  // where the hanging piece's centre can go, world x
        struct Piece {
            Consts::FruitsType type;
            Vector2 position;
            float radius;
        };
        std::vector<Piece> pile;  // released pieces
    };
    // Returns the world x at which to drop.
    using Policy = std::function<float(const View&)>;

    // Uniform over the reachable width, from its own seed.
    static Policy RandomPolicy(uint64_t seed);
    // Drops onto the highest piece of the same kind when there is one, else
    // into the lowest column: rounds that merge and last.
    static Policy MatchingPolicy(uint64_t seed);

    struct Round {
        bool gameOver = false;
        uint32_t score = 0;
        int drops = 0;
        int64_t frames = 0;
        int jumps = 0;  // drops whose piece leapt more than a unit at the release
    };
    // Plays the running round until it ends or `maxFrames` pass.
    static Round PlayRound(const Policy& policy, int64_t maxFrames = 60 * 30 * 30);

    // One drop of the hanging piece at world x, by touch: press on the touch
    // area, drag, release (every third drop the finger slips just before and
    // lets go on the next frame). Waits until the next piece hangs (or the
    // round ends). False when no piece was hanging.
    static bool DropAt(float worldX, int maxWaitFrames = 600);
    // Press, drag to world x and hold there; the caller releases.
    static void PressAndDragTo(float worldX);
    static void Release();
    static View Look();

    // The height of the touches, world y (inside the touch area, over the container).
    static constexpr float TOUCH_Y = 0;
};
