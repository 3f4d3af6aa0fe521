#pragma once
// The main loop. One frame:
//   input -> background/foreground -> pointer events -> fixed-step physics + contacts -> ad network -> first frames ->
//   update -> frame tasks -> tweens -> late update -> deferred destruction ->
//   layout -> draw
// Any driver may call Frame(): the desktop loop, the headless loop, tests.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/net/server_address.h"
#include "platform/scene/datetime.h"
#include "platform/scene/math.h"

struct AppConfig {
    bool headless = false;         // offscreen video, dummy audio, fixed clock
    bool automation = false;       // JSON commands on stdin, answers on stdout (implies headless)
    bool fixedClock = false;       // exactly 1/30 s per frame, no sleeping (implied by headless)
    uint64_t seed = 0;             // 0: from the clock
    int width = 0, height = 0;     // 0: 1080x2640 headless, a portrait window scaled to the display otherwise
    std::optional<Rect> safeArea;  // pixels, origin bottom left
    std::optional<DateTime> now;   // wall clock at start (--now); runs on with the loop's clock
    std::string dataDir;           // empty: the user's XDG data directory
    bool echoLog = true;           // debug log lines to stderr (Parse: only with --log-stderr)
    bool logRecords = false;  // --log-records: long lines (saved records) whole in the file and on stderr
    int frames = -1;          // >= 0: Run ends after this many frames (headless benchmarks)
    bool help = false;        // --help: print USAGE and exit successfully
    ServerAddress server = DefaultServer();  // the ranking server; the client appends the script path
    bool offline = false;                    // --offline: the network counts as unreachable
    std::string webHost;                     // --web-host: the publisher's site; empty: the game's default
    std::string storePage;                   // --store-page: what "Rate the game" opens; empty: the site

    // Where the play command starts the local ranking server.
    static ServerAddress DefaultServer() { return {"http", "127.0.0.1", 8080}; }

    static constexpr int HEADLESS_WIDTH = 1080, HEADLESS_HEIGHT = 2640;
    // Larger screens cost gigabytes for the surface and every screenshot.
    static constexpr int MAX_SIDE = 8192;
    static constexpr long long MAX_PIXELS = 4096LL * 4096;
    static const char* const USAGE;

    // Parses --headless --automation --seed N --size WxH --safe-area X,Y,W,H --data-dir DIR
    // --now "yyyy/MM/dd HH:mm:ss" --frames N --log-stderr --server http[s]://HOST[:PORT] --offline --web-host
    // HOST --help. Unknown flags and bad values: false with a message in `error`.
    static bool Parse(int argc, char** argv, AppConfig& out, std::string& error);
    static bool SafeAreaFits(const Rect& area, int screenWidth, int screenHeight);
};

class App {
public:
    // Video, fonts, physics, preferences store; the sound device opens after
    // the first frame. False when the display cannot be opened (a message is logged).
    static bool Init(const AppConfig& config);
    // A scene that a window shows as its first picture, drawn right after the
    // display opens and removed before the rest (sound, saved data, the game
    // scene) loads behind it. Set before Init; headless runs skip it.
    static void SetSplash(std::function<void()> buildSplash);
    static void Frame();
    // The frame's game phases alone (no window events, no drawing, no pacing)
    // with the sound clock, the ad network and HTTP answers: World::Tick as
    // tests and benchmarks drive it without a display.
    static void Tick(double unscaledDt);
    // Each frame's real seconds from `source` instead of the clock (a replay
    // plays its own frame times, paced by them). A frame it gives nothing
    // for reads input and draws but runs no game phase: a paused replay.
    // Empty: the clock again.
    static void SetFrameSource(std::function<std::optional<double>()> source);
    // Stops the ad network, then World::Reset: a fresh start in the same process.
    static void ResetWorld();
    // Calls buildScene once, then runs frames until Application::Quit (or the
    // automation channel's quit). Returns the process exit code.
    static int Run(const std::function<void()>& buildScene);
    static void Shutdown();

    static const AppConfig& config();
    // Writes a PNG of what the player sees; false with a log line on failure.
    static bool Screenshot(const std::string& path);
};
