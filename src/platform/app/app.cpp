#include "platform/app/app.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/app/automation.h"
#include "platform/audio/audio.h"
#include "platform/net/http.h"
#include "platform/net/reachability.h"
#include "platform/physics/physics.h"
#include "platform/render/graphics.h"
#include "platform/render/render.h"
#include "platform/scene/input.h"
#include "platform/scene/log.h"
#include "platform/scene/random.h"
#include "platform/scene/scene.h"
#include "platform/scene/task.h"
#include "platform/scene/time.h"
#include "platform/services/ad_network.h"
#include "platform/services/main_thread_dispatcher.h"
#include "platform/services/url_opener.h"
#include "platform/storage/prefs_store.h"
#include "platform/tween/tween.h"
#include "platform/ui/draw_pass.h"
#include "platform/ui/ui.h"
#include "platform/world/world.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// Taken during static initialisation, as near to the start of the process as
// portable code gets (only loading and linking come before).
const SteadyClock::time_point gProcessStart = SteadyClock::now();

constexpr double kFixedFrameSeconds = 1.0 / 30.0;
// A stall (a dragged window, a breakpoint) must not fling the physics.
constexpr double kMaxFrameSeconds = 0.25;
constexpr int kDefaultPacingFps = 60;  // until the game sets its own rate
// Untouched this long with only endless loops running, a screen is at rest.
constexpr double kRestAfterSeconds = 2.0;

AppConfig gConfig;
bool gInitialised = false;
bool gGraphics = false;
std::unique_ptr<PrefsStore> gPrefs;
SteadyClock::time_point gLastFrameStart;
SteadyClock::time_point gNextDeadline;
SteadyClock::time_point gLastInput;
bool gFirstFrameLogged = false;
std::function<void()> gSplash;
std::function<std::optional<double>()> gFrameSource;

double MsSinceStart();

void ShowSplash() {
    gSplash();
    RectTransform::LayoutAll();
    Graphics::Render();
    Graphics::PresentWhenMapped(200);
    Scene::Get().Clear();
    // The monotonic clock's reading lets a launcher measure from its own exec.
    char line[128];
    std::snprintf(
        line, sizeof line, "startup: first picture shown %.1f ms after process start (monotonic %.4f s)",
        MsSinceStart(), std::chrono::duration<double>(SteadyClock::now().time_since_epoch()).count());
    Debug::Log(line);
}

uint64_t ClockSeed() {
    auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    uint64_t seed = uint64_t(now) ^ (uint64_t(getpid()) << 32);
    return seed ? seed : 1;
}

double SecondsSince(SteadyClock::time_point t) {
    return std::chrono::duration<double>(SteadyClock::now() - t).count();
}

double MsSinceStart() {
    return SecondsSince(gProcessStart) * 1000.0;
}

// A still screen whose only motion is slow endless loops (a pulsing title, a
// bobbing picture): at half the rate those still move about a pixel a frame
// or less, so they look as smooth for half the frames. Any input, a tween
// that will end, a body in motion or a quick effect brings the full rate back.
bool AtRest() {
    bool held = Application::TakeFullRate();
    return !held && SecondsSince(gLastInput) >= kRestAfterSeconds && Tweens::endingMovingCount() == 0 &&
           Physics2D::awakeCount() == 0;
}

// Sleeps until the next frame is due: `seconds` after the last one, or one
// period of the target frame rate when none is given (two at rest).
void Pace(std::optional<double> seconds = std::nullopt) {
    int fps = Application::targetFrameRate();
    if (fps <= 0) fps = kDefaultPacingFps;
    double frame = 1.0 / fps;
    bool resting = !(seconds && *seconds > 0) && AtRest();
    if (resting) frame *= 2;
    auto period = std::chrono::duration_cast<SteadyClock::duration>(
        std::chrono::duration<double>(seconds && *seconds > 0 ? *seconds : frame));
    gNextDeadline += period;
    auto now = SteadyClock::now();
    // Far behind (a slow frame): start the rhythm again instead of rushing to catch up.
    if (gNextDeadline < now - period) gNextDeadline = now;
    // At rest a touch must not wait out the longer frame: it wakes the loop.
    if (resting && gNextDeadline > now) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(gNextDeadline - now).count();
        if (Graphics::WaitForEvent(int(ms))) {
            gNextDeadline = SteadyClock::now();
            return;
        }
    }
    std::this_thread::sleep_until(gNextDeadline);
}

}  // namespace

bool App::Init(const AppConfig& config) {
    gConfig = config;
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
    Debug::SetWholeLines(gConfig.logRecords);
    std::string dataDir = gConfig.dataDir.empty() ? DefaultDataDir() : gConfig.dataDir;
    // The desktop's log lives in its data directory; headless runs are read through automation.
    if (!gConfig.headless && !Debug::SetFile(dataDir + "/orchard.log"))
        std::fprintf(stderr, "orchard: cannot write the log in %s\n", dataDir.c_str());

    // The desktop window picks its own size from the display when none is given.
    if (gConfig.headless && (gConfig.width <= 0 || gConfig.height <= 0))
        gConfig.width = AppConfig::HEADLESS_WIDTH, gConfig.height = AppConfig::HEADLESS_HEIGHT;

    uint64_t seed = gConfig.seed ? gConfig.seed : ClockSeed();
    Random::InitState(seed);
    Debug::Log("random seed " + std::to_string(seed));
    if (gConfig.now) ::Clock::SetFixedNow(*gConfig.now);

    Time::Reset();
    Input::Reset();
    EventSystem::Reset();
    Physics2D::Reset();

    DrawPass::Install();
    Graphics::SetPlacementFile(gConfig.headless ? "" : dataDir + "/window-placement");
    if (!Graphics::Init(gConfig.headless, gConfig.width, gConfig.height)) {
        Debug::LogError("could not open the display");
        return false;
    }
    gGraphics = true;
    UrlOpener::Install();
    if (gConfig.safeArea) {
        // Only a window that chose its own size can get here with an area off screen.
        if (AppConfig::SafeAreaFits(*gConfig.safeArea, Screen::width(), Screen::height()))
            Graphics::SetSafeArea(*gConfig.safeArea);
        else
            Debug::LogError("--safe-area lies outside the " + std::to_string(Screen::width()) + "x" +
                            std::to_string(Screen::height()) + " window; the whole window is used");
    }

    if (gSplash && !gConfig.headless) ShowSplash();

    gPrefs = std::make_unique<PrefsStore>();
    gPrefs->Open(dataDir);
    PrefsStore::SetCurrent(gPrefs.get());

    Reachability::Configure(gConfig.server, gConfig.offline);

    gLastFrameStart = gNextDeadline = gLastInput = SteadyClock::now();
    gFirstFrameLogged = false;
    gInitialised = true;
    Debug::Log("screen " + std::to_string(Screen::width()) + "x" + std::to_string(Screen::height()) +
               (gConfig.headless ? ", headless" : ""));
    return true;
}

void App::Frame() {
    SteadyClock::time_point start = SteadyClock::now();
    double dt = kFixedFrameSeconds;
    if (!gConfig.fixedClock && Time::frameCount() > 0)
        dt = std::min(kMaxFrameSeconds, std::chrono::duration<double>(start - gLastFrameStart).count());
    gLastFrameStart = start;

    if (gGraphics) {
        Graphics::WaitWhileHidden();
        Graphics::PollEvents();
        if (Input::hasPendingEvents() || Input::touchCount() > 0) gLastInput = start;
    }
    // With --now the wall clock follows the loop's clock, so dated records
    // repeat from run to run like everything else.
    std::optional<double> given;
    if (gFrameSource) {
        given = gFrameSource();
        if (!given) Input::BeginFrame();
        dt = given.value_or(0);
    }
    if (gConfig.now) ::Clock::SetFixedNow(gConfig.now->AddSeconds(Time::realtimeSinceStartup() + dt));
    if (!gFrameSource || given) Tick(dt);
    // Headless frames are drawn only for screenshots: software drawing would
    // dominate every benchmark and test otherwise.
    if (gGraphics && !gConfig.headless) Graphics::Render();

    if (!gFirstFrameLogged) {
        gFirstFrameLogged = true;
        char line[128];
        std::snprintf(
            line, sizeof line, "startup: first frame done %.1f ms after process start (monotonic %.4f s)",
            MsSinceStart(), std::chrono::duration<double>(SteadyClock::now().time_since_epoch()).count());
        Debug::Log(line);
        // Opening the sound device can take a while (a sound server's
        // handshake): after the first picture, before anything plays.
        Audio::Init(gConfig.headless);
    }
    if (!gConfig.fixedClock) Pace(given);
}

void App::Tick(double unscaledDt) {
    static constexpr World::Services services{
        .afterClock = [] { Audio::Update(Time::realtimeSinceStartup()); },
        .afterPhysics =
            [] {
                AdNetwork::MainLoopTick(Time::realtimeSinceStartup());
                // On a fixed clock the network's events due by now have run on its
                // thread before the frame goes on, so a headless run repeats however
                // busy the machine is.
                if (gConfig.fixedClock) AdNetwork::WaitIdle();
            },
        // Answers that arrived since the last frame complete before the tasks waiting for them run.
        .afterUpdate = [] { Http::Poll(); }};
    World::Tick(unscaledDt, services);
}

void App::ResetWorld() {
    AdNetwork::Shutdown();
    MainThreadDispatcher::Clear();
    World::Reset();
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
        dup2(STDERR_FILENO, STDOUT_FILENO);
        Automation::Run(stdin, answers);
        std::fclose(answers);
        return 0;
    }
    while (!Application::quitRequested()) {
        if (gConfig.frames >= 0 && Time::frameCount() >= gConfig.frames) break;
        Frame();
    }
    return 0;
}

void App::Shutdown() {
    if (!gInitialised) return;
    AdNetwork::Shutdown();  // its thread must not call into a scene being torn down
    MainThreadDispatcher::Clear();
    Tweens::KillAll();
    TaskScheduler::StopAll();
    Scene::Get().Clear();
    Physics2D::Reset();
    EventSystem::Reset();
    Input::Reset();
    Audio::Shutdown();
    Http::Shutdown();
    if (gGraphics) Graphics::Shutdown();
    Debug::SetFile("");
    gGraphics = false;
    PrefsStore::SetCurrent(nullptr);
    gPrefs.reset();
    gInitialised = false;
}

void App::SetFrameSource(std::function<std::optional<double>()> source) {
    gFrameSource = std::move(source);
}

void App::SetSplash(std::function<void()> buildSplash) {
    gSplash = std::move(buildSplash);
}

const AppConfig& App::config() {
    return gConfig;
}

bool App::Screenshot(const std::string& path) {
    if (!gGraphics) {
        Debug::LogError("screenshot " + path + ": no display");
        return false;
    }
    Graphics::Render();
    if (!Graphics::SavePng(path)) {
        Debug::LogError("screenshot " + path + ": could not be written");
        return false;
    }
    Debug::Log("screenshot " + path);
    return true;
}
