/*
 * Reads the command line, brings the platform's subsystems up and down, and drives the frame loop.
 * Init must succeed before Run, which builds the scene and then either hands control to automation
 * or calls Frame until a quit request or the frame limit. Frame chooses the time step, polls
 * events, passes the step to Tick, and draws and paces when running in a window. Tick moves the
 * world by one step without drawing or waiting. The configuration and the loop's clocks are
 * file-level state, so a process holds one app at a time.
 */
#include "platform/app.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/automation.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/prefs_store.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/task.h"
#include "platform/time.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// Taken during static initialisation, as near to the start of the process as
// portable code gets (only loading and linking come before).
const SteadyClock::time_point gProcessStart = SteadyClock::now();

// The step of every frame on the fixed clock: 30 frames make one second of game time, however long
// they take to compute.
constexpr double kFixedFrameSeconds = 1.0 / 30.0;
// A stall (a dragged window, a breakpoint) must not fling the physics.
constexpr double kMaxFrameSeconds = 0.25;
constexpr int kDefaultPacingFps = 60;  // until the game sets its own rate
// Used when a headless run is given no size, as there is no display to choose one from.
constexpr int kHeadlessWidth = 1080, kHeadlessHeight = 2640;

AppConfig gConfig;
// Set at the very end of Init, so Shutdown does nothing after a failed Init or when called twice.
bool gInitialised = false;
bool gGraphics = false;
std::unique_ptr<PrefsStore> gPrefs;
SteadyClock::time_point gLastFrameStart;
// When the next frame is due. Pace adds to it period by period, so small errors in sleeping do not
// add up to a slower rate.
SteadyClock::time_point gNextDeadline;
bool gFirstFrameLogged = false;

const char* kUsage =
    "usage: orchard [--headless] [--automation] [--seed N] [--size WxH] [--safe-area X,Y,W,H]\n"
    "               [--data-dir DIR] [--now \"yyyy/MM/dd HH:mm:ss\"] [--frames N] [--log-stderr]";

// The whole string must be the number: "12x", " 12" and an empty string are refused, and so is
// "-1" for an unsigned type.
template <class T>
bool ParseNumber(std::string_view s, T& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// "a<sep>b<sep>..." into exactly `count` numbers.
template <class T>
bool ParseList(std::string_view s, char sep, size_t count, std::vector<T>& out) {
    out.clear();
    while (true) {
        // "1080x2640" gives 1080, then 2640 when no separator is left. "1080x" fails on its empty
        // last piece, and "1x2x3" fails the count at the end.
        size_t cut = s.find(sep);
        T v{};
        if (!ParseNumber(s.substr(0, cut), v)) return false;
        out.push_back(v);
        if (cut == std::string_view::npos) break;
        s = s.substr(cut + 1);
    }
    return out.size() == count;
}

uint64_t ClockSeed() {
    auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    // The process id goes into the upper half, so two processes that read the same clock value
    // still get different seeds. Zero is avoided because Init takes a seed of 0 to mean that none
    // was given.
    uint64_t seed = uint64_t(now) ^ (uint64_t(getpid()) << 32);
    return seed ? seed : 1;
}

double SecondsSince(SteadyClock::time_point t) {
    return std::chrono::duration<double>(SteadyClock::now() - t).count();
}

// Sleeps until the next frame is due. At 60 fps the period is about 16.7 ms: a frame 10 ms late
// keeps its deadline and the next wait is shorter, while one 50 ms late restarts from now and does
// not sleep.
void Pace() {
    int fps = Application::targetFrameRate();
    if (fps <= 0) fps = kDefaultPacingFps;
    auto period = std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(1.0 / fps));
    gNextDeadline += period;
    auto now = SteadyClock::now();
    // Far behind (a slow frame): start the rhythm again instead of rushing to catch up.
    if (gNextDeadline < now - period) gNextDeadline = now;
    std::this_thread::sleep_until(gNextDeadline);
}

}  // namespace

// Fills `out` from the defaults and the flags. On false, `error` holds the text to show and `out`
// may be half filled.
bool AppConfig::Parse(int argc, char** argv, AppConfig& out, std::string& error) {
    out = AppConfig{};
    bool logStderr = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view flag = argv[i];
        // Takes the next argument as the flag's value and moves `i` past it, so the loop does not
        // read the value as a flag.
        auto value = [&](std::string_view& v) {
            if (i + 1 >= argc) {
                error = std::string(flag) + " needs a value\n" + kUsage;
                return false;
            }
            v = argv[++i];
            return true;
        };
        std::string_view v;
        if (flag == "--headless") {
            out.headless = true;
        } else if (flag == "--automation") {
            out.automation = true;
        } else if (flag == "--log-stderr") {
            logStderr = true;
        } else if (flag == "--seed") {
            if (!value(v)) return false;
            if (!ParseNumber(v, out.seed)) {
                error = "--seed wants a whole number, not \"" + std::string(v) + "\"";
                return false;
            }
        } else if (flag == "--frames") {
            if (!value(v)) return false;
            // 0 is accepted and means no limit, since Run stops only at a count above 0.
            if (!ParseNumber(v, out.frames) || out.frames < 0) {
                error = "--frames wants a whole number, not \"" + std::string(v) + "\"";
                return false;
            }
        } else if (flag == "--size") {
            if (!value(v)) return false;
            std::vector<int> n;
            if (!ParseList(v, 'x', 2, n) || n[0] <= 0 || n[1] <= 0 || n[0] > 16384 || n[1] > 16384) {
                error = "--size wants WxH in pixels, not \"" + std::string(v) + "\"";
                return false;
            }
            out.width = n[0], out.height = n[1];
        } else if (flag == "--safe-area") {
            if (!value(v)) return false;
            std::vector<float> n;
            if (!ParseList(v, ',', 4, n) || n[2] < 0 || n[3] < 0) {
                error = "--safe-area wants X,Y,W,H in pixels, not \"" + std::string(v) + "\"";
                return false;
            }
            out.safeArea = Rect{n[0], n[1], n[2], n[3]};
        } else if (flag == "--now") {
            if (!value(v)) return false;
            DateTime now;
            if (!DateTime::TryParse(std::string(v), now)) {
                error = "--now wants \"yyyy/MM/dd HH:mm:ss\", not \"" + std::string(v) + "\"";
                return false;
            }
            now.kind = DateTime::Kind::Local;  // a reading of the local clock, like Now()
            out.now = now;
        } else if (flag == "--data-dir") {
            if (!value(v)) return false;
            if (v.empty()) {
                error = "--data-dir wants a directory";
                return false;
            }
            out.dataDir = std::string(v);
        } else if (flag == "--help" || flag == "-h") {
            // Help also returns false: the caller gets the usage text in `error` and should not
            // start the app.
            error = kUsage;
            return false;
        } else {
            error = "unknown flag " + std::string(flag) + "\n" + kUsage;
            return false;
        }
    }
    // Settled after the loop so that the order of the flags does not matter. Automation implies
    // headless, and headless implies the fixed clock.
    if (out.automation) out.headless = true;
    out.fixedClock = out.headless;
    // Headless runs keep stderr quiet unless asked; the log stays readable through automation.
    out.echoLog = !out.headless || logStderr;
    return true;
}

bool App::Init(const AppConfig& config) {
    gConfig = config;
    // Repeats the rules of Parse for a config that was filled in by hand.
    if (gConfig.automation) gConfig.headless = true;
    if (gConfig.headless) {
        gConfig.fixedClock = true;
        // Overrides the caller's environment: a headless run must never open a
        // window or a sound card, and the software renderer keeps pixels stable.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
    }
    Debug::SetEcho(gConfig.echoLog);

    // The desktop window picks its own size from the display when none is given.
    if (gConfig.headless && (gConfig.width <= 0 || gConfig.height <= 0))
        gConfig.width = kHeadlessWidth, gConfig.height = kHeadlessHeight;

    uint64_t seed = gConfig.seed ? gConfig.seed : ClockSeed();
    Random::InitState(seed);
    // Logged even when drawn from the clock, so a run can be repeated by passing the number to
    // --seed.
    Debug::Log("random seed " + std::to_string(seed));
    if (gConfig.now) ::Clock::SetFixedNow(*gConfig.now);

    Time::Reset();
    Input::Reset();
    EventSystem::Reset();
    Physics2D::Reset();

    // The SDL variables above must be set by now, since SDL reads them when it chooses its
    // drivers.
    if (!Graphics::Init(gConfig.headless, gConfig.width, gConfig.height)) {
        Debug::LogError("could not open the display");
        return false;
    }
    gGraphics = true;
    if (gConfig.safeArea) Screen::SetSafeArea(*gConfig.safeArea);

    Audio::Init(gConfig.headless);

    gPrefs = std::make_unique<PrefsStore>();
    gPrefs->Open(gConfig.dataDir.empty() ? DefaultDataDir() : gConfig.dataDir);
    PrefsStore::SetCurrent(gPrefs.get());

    // Both clocks start here, so the time spent in Init does not count as a late frame.
    gLastFrameStart = gNextDeadline = SteadyClock::now();
    gFirstFrameLogged = false;
    gInitialised = true;
    Debug::Log("screen " + std::to_string(Screen::width()) + "x" + std::to_string(Screen::height()) +
               (gConfig.headless ? ", headless" : ""));
    return true;
}

void App::Frame() {
    SteadyClock::time_point start = SteadyClock::now();
    // The first frame also takes the fixed step, because the time since Init includes building the
    // scene. Later window frames use the measured time, so a stall of 0.4 s counts as 0.25 s.
    double dt = kFixedFrameSeconds;
    if (!gConfig.fixedClock && Time::frameCount() > 0)
        dt = std::min(kMaxFrameSeconds, std::chrono::duration<double>(start - gLastFrameStart).count());
    gLastFrameStart = start;

    if (gGraphics) Graphics::PollEvents();
    // With --now the wall clock follows the loop's clock, so dated records
    // repeat from run to run like everything else.
    if (gConfig.now) ::Clock::SetFixedNow(gConfig.now->AddSeconds(Time::realtimeSinceStartup() + dt));
    Tick(dt);
    // Headless frames are drawn only for screenshots: software drawing would
    // dominate every benchmark and test otherwise.
    if (gGraphics && !gConfig.headless) Graphics::Render();

    if (!gFirstFrameLogged) {
        gFirstFrameLogged = true;
        char line[96];
        std::snprintf(line, sizeof line, "startup: first frame done %.1f ms after process start",
                      SecondsSince(gProcessStart) * 1000.0);
        Debug::Log(line);
    }
    // On the fixed clock nothing waits, so headless runs go as fast as the machine allows.
    if (!gConfig.fixedClock) Pace();
}

// The order matters. The time step is set before physics and tweens read it, and input is prepared
// before events are processed. Late updates follow tasks and tweens, so they see this frame's
// results, and layout comes last so that a picture drawn afterwards shows the final positions.
void App::Tick(double unscaledDt) {
    Time::BeginFrame(unscaledDt);
    Audio::Update(Time::realtimeSinceStartup());
    Input::BeginFrame();
    EventSystem::Process();
    Physics2D::Simulate(Time::deltaTime());
    Scene& scene = Scene::Get();
    scene.RunFirstFrames();
    scene.RunUpdate();
    TaskScheduler::Tick();
    Tweens::Update(Time::deltaTime(), Time::unscaledDeltaTime());
    scene.RunLateUpdate();
    scene.FlushDestroyed();
    RectTransform::LayoutAll();
}

// Empties the world for a new scene while the display, audio, preferences and configuration stay
// up. The quit request is cleared too, or a loop started afterwards would end at once.
void App::ResetWorld() {
    Scene::Get().Clear();
    TaskScheduler::StopAll();
    Tweens::KillAll();
    Physics2D::Reset();
    Time::Reset();
    Input::Reset();
    EventSystem::Reset();
    Application::ClearQuit();
}

int App::Run(const std::function<void()>& buildScene) {
    if (buildScene) buildScene();
    if (gConfig.automation) {
        // Answers own the real stdout; anything else that prints (a library,
        // a stray printf) goes to stderr instead of corrupting the protocol.
        std::fflush(stdout);
        int answerFd = dup(STDOUT_FILENO);
        std::FILE* answers = answerFd >= 0 ? fdopen(answerFd, "w") : nullptr;
        if (!answers) {
            Debug::LogError("automation: cannot open the answer stream");
            return 1;
        }
        // Comes after the duplicate is made, which keeps the real stdout reachable through
        // `answers`.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        Automation::Run(stdin, answers);
        std::fclose(answers);
        return 0;
    }
    while (!Application::quitRequested()) {
        // Tested before each frame, so a limit of 3 runs frames 0, 1 and 2.
        if (gConfig.frames > 0 && Time::frameCount() >= gConfig.frames) break;
        Frame();
    }
    return 0;
}

// Takes the world down first, while the subsystems and the preferences its objects may use still
// exist.
void App::Shutdown() {
    if (!gInitialised) return;
    Tweens::KillAll();
    TaskScheduler::StopAll();
    Scene::Get().Clear();
    Physics2D::Reset();
    EventSystem::Reset();
    Input::Reset();
    Audio::Shutdown();
    if (gGraphics) Graphics::Shutdown();
    gGraphics = false;
    // The current pointer is cleared before the store is destroyed, so it never points to a dead
    // object.
    PrefsStore::SetCurrent(nullptr);
    gPrefs.reset();
    gInitialised = false;
}

const AppConfig& App::config() {
    return gConfig;
}

bool App::Screenshot(const std::string& path) {
    if (!gGraphics) {
        Debug::LogError("screenshot " + path + ": no display");
        return false;
    }
    // Draws the present state without a tick. Headless frames are not drawn by Frame, so without
    // this the file would not show the current scene.
    Graphics::Render();
    if (!Graphics::SavePng(path)) {
        Debug::LogError("screenshot " + path + ": could not be written");
        return false;
    }
    Debug::Log("screenshot " + path);
    return true;
}
