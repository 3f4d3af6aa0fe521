// Window events and input devices of the SDL backend: the mouse within the
// letterboxed play area, keys and game controllers as game buttons, F11,
// and the window's placement kept between runs.

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "platform/render/backend_sdl.h"
#include "platform/render/graphics.h"
#include "platform/render/render.h"
#include "platform/render/window_fit.h"
#include "platform/scene/input.h"
#include "platform/scene/log.h"

namespace {

using Backend::Get;

std::map<SDL_JoystickID, SDL_GameController*> gControllers;
// The left stick's horizontal direction last fed (-1, 0, 1).
int gStickX = 0;
constexpr Sint16 STICK_THRESHOLD = 16000;

// A window point (SDL's logical units) in the play area's screen pixels.
std::optional<Vector2> ToScreen(int x, int y, bool clamp) {
    Backend::State& g = Get();
    int ww = g.outW, wh = g.outH;
    if (g.window) SDL_GetWindowSize(g.window, &ww, &wh);
    float dx = ww > 0 ? float(x) * g.outW / ww : float(x);
    float dy = wh > 0 ? float(y) * g.outH / wh : float(y);
    return Letterbox::ToScreen(g.placement, dx, dy, clamp);
}

// `mouse`: a real mouse button, not a touch screen's finger that SDL also
// reports as the mouse.
void Pointer(Input::PointerPhase phase, int x, int y, bool mouse) {
    Backend::State& g = Get();
    if (phase == Input::PointerPhase::Down) {
        // A press on a bar does nothing: only the play area takes touches.
        if (auto p = ToScreen(x, y, false)) {
            g.pointerDown = true;
            Input::FeedPointer(phase, *p, mouse);
        }
        return;
    }
    if (!g.pointerDown) return;
    if (phase == Input::PointerPhase::Up) g.pointerDown = false;
    Input::FeedPointer(phase, *ToScreen(x, y, true), mouse);
}

std::optional<Key> KeyOf(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_AC_BACK:
            return Key::Back;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Return;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_LEFT:
        case SDLK_a:
            return Key::Left;
        case SDLK_RIGHT:
        case SDLK_d:
            return Key::Right;
        case SDLK_DOWN:
        case SDLK_s:
            return Key::Down;
        case SDLK_UP:
        case SDLK_w:
            return Key::Up;
        case SDLK_c:
            return Key::C;
        case SDLK_x:
            return Key::X;
        case SDLK_r:
            return Key::R;
        default:
            return std::nullopt;
    }
}

std::optional<GameButton> PadButton(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return GameButton::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return GameButton::Right;
        case SDL_CONTROLLER_BUTTON_A:
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return GameButton::Drop;
        case SDL_CONTROLLER_BUTTON_X:
            return GameButton::Change;
        case SDL_CONTROLLER_BUTTON_Y:
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return GameButton::Rotate;
        default:
            return std::nullopt;
    }
}

void StickX(Sint16 value) {
    int dir = value < -STICK_THRESHOLD ? -1 : value > STICK_THRESHOLD ? 1 : 0;
    if (dir == gStickX) return;
    if (gStickX) Input::FeedButton(gStickX < 0 ? GameButton::Left : GameButton::Right, false);
    if (dir) Input::FeedButton(dir < 0 ? GameButton::Left : GameButton::Right, true);
    gStickX = dir;
}

void AddController(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) return;
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    if (gControllers.count(id)) {
        SDL_GameControllerClose(c);  // opened twice (added at start and by its event)
        return;
    }
    gControllers[id] = c;
    const char* name = SDL_GameControllerName(c);
    Debug::Log(std::string("controller connected: ") + (name ? name : "unnamed"));
}

void RemoveController(SDL_JoystickID id) {
    auto it = gControllers.find(id);
    if (it == gControllers.end()) return;
    SDL_GameControllerClose(it->second);
    gControllers.erase(it);
    // Whatever it held is let go, so nothing keeps moving.
    for (int b = 0; b < int(GameButton::Count); ++b) Input::FeedButton(GameButton(b), false);
    gStickX = 0;
    Debug::Log("controller disconnected");
}

void ToggleWindowFullscreen() {
    Backend::State& g = Get();
    if (!g.window) return;
    bool full = (SDL_GetWindowFlags(g.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    // The windowed placement as it was before, whatever the switch reports on its way.
    SDL_Rect before = g.windowed;
    SDL_SetWindowFullscreen(g.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (full && before.w > 0) {
        g.windowed = before;
        g.wanted = before;
        g.wantedTries = 3;
        Backend::KeepWantedPlacement();
    }
}

void WindowEvent(const SDL_WindowEvent& w) {
    Backend::State& g = Get();
    bool full = g.window && (SDL_GetWindowFlags(g.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    // A window out of focus or minimised stands for a phone app sent to the background.
    if (w.event == SDL_WINDOWEVENT_FOCUS_LOST || w.event == SDL_WINDOWEVENT_MINIMIZED ||
        w.event == SDL_WINDOWEVENT_HIDDEN)
        Input::FeedApplicationPause(true);
    if (w.event == SDL_WINDOWEVENT_FOCUS_GAINED || w.event == SDL_WINDOWEVENT_RESTORED)
        Input::FeedApplicationPause(false);
    switch (w.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (!full && g.window) {
                SDL_GetWindowSize(g.window, &g.windowed.w, &g.windowed.h);
                // Not every window manager keeps to the minimum size the window asks for.
                if (g.windowed.w < g.minimum.x || g.windowed.h < g.minimum.y)
                    SDL_SetWindowSize(g.window, std::max(g.windowed.w, g.minimum.x),
                                      std::max(g.windowed.h, g.minimum.y));
            }
            Backend::Refit();
            if (!full) Backend::KeepWantedPlacement();
            break;
        case SDL_WINDOWEVENT_MOVED:
            if (!full) g.windowed.x = w.data1, g.windowed.y = w.data2;
            if (!full) Backend::KeepWantedPlacement();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            g.needPresent = true;
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            g.visible = true;
            g.needPresent = true;
            if (!full) Backend::KeepWantedPlacement();
            break;
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
            g.visible = false;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Keys held while the focus goes would never come up; a held
            // mouse button is taken away with the focus (Input cancels the press).
            for (int b = 0; b < int(GameButton::Count); ++b) Input::FeedButton(GameButton(b), false);
            g.pointerDown = false;
            break;
        default:
            break;
    }
}

}  // namespace

namespace Backend {

void Handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            Application::Quit();
            break;
        case SDL_WINDOWEVENT:
            WindowEvent(e.window);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT)
                Pointer(Input::PointerPhase::Down, e.button.x, e.button.y,
                        e.button.which != SDL_TOUCH_MOUSEID);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.state & SDL_BUTTON_LMASK)
                Pointer(Input::PointerPhase::Move, e.motion.x, e.motion.y,
                        e.motion.which != SDL_TOUCH_MOUSEID);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT)
                Pointer(Input::PointerPhase::Up, e.button.x, e.button.y, e.button.which != SDL_TOUCH_MOUSEID);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool down = e.type == SDL_KEYDOWN;
            SDL_Keycode key = e.key.keysym.sym;
            // A held key's repeats are no new presses.
            if (auto k = KeyOf(key); k && !(down && e.key.repeat)) Input::FeedKey(*k, down);
            if (!down || e.key.repeat) break;
            if (key == SDLK_F11) ToggleWindowFullscreen();
            // Text fields read a backspace as "\b" in the typed text.
            if (key == SDLK_BACKSPACE) Input::FeedText("\b");
            break;
        }
        case SDL_TEXTINPUT:
            Input::FeedText(e.text.text);
            break;
        case SDL_TEXTEDITING:
            Input::FeedComposition(e.edit.text);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            AddController(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            RemoveController(e.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            if (auto b = PadButton(e.cbutton.button)) Input::FeedButton(*b, down);
            if (down && e.cbutton.button == SDL_CONTROLLER_BUTTON_B) Input::FeedEscapeKey();
            break;
        }
        case SDL_CONTROLLERAXISMOTION:
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) StickX(e.caxis.value);
            break;
        default:
            break;
    }
}

void OpenControllers() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Debug::Log(std::string("no game controllers: ") + SDL_GetError());
        return;
    }
    for (int i = 0; i < SDL_NumJoysticks(); ++i) AddController(i);
}

void CloseControllers() {
    for (auto& [id, c] : gControllers) SDL_GameControllerClose(c);
    gControllers.clear();
    gStickX = 0;
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// The file holds one line: "x y width height fullscreen".
bool LoadPlacement(SDL_Rect& out, bool& fullscreen) {
    State& g = Get();
    const std::string& path = g.placementFile;
    if (path.empty()) return false;
    std::ifstream in(path);
    int x, y, w, h, full;
    if (!in) return false;
    if (!(in >> x >> y >> w >> h >> full) || w <= 0 || h <= 0 || w > 16384 || h > 16384) {
        Debug::Log("window placement ignored: " + path);
        return false;
    }
    // On the displays connected now, wholly, and never below the smallest playable size.
    std::vector<WindowFit::Box> displays;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i)
        if (SDL_Rect d; SDL_GetDisplayUsableBounds(i, &d) == 0) displays.push_back({d.x, d.y, d.w, d.h});
    WindowFit::Box fit = WindowFit::OnDisplays({x, y, w, h}, displays, {0, 0, g.minimum.x, g.minimum.y});
    out = {fit.x, fit.y, fit.w, fit.h};
    fullscreen = full != 0;
    return true;
}

// The window manager may place the frame where the window was asked to be,
// shifting the window by the frame's size; the window itself is what was saved.
void KeepWantedPlacement() {
    State& g = Get();
    if (!g.window || g.wantedTries <= 0) return;
    int x, y, w, h;
    SDL_GetWindowPosition(g.window, &x, &y);
    SDL_GetWindowSize(g.window, &w, &h);
    if (x == g.wanted.x && y == g.wanted.y && w == g.wanted.w && h == g.wanted.h) {
        g.wantedTries = 0;
        return;
    }
    --g.wantedTries;
    if (w != g.wanted.w || h != g.wanted.h) SDL_SetWindowSize(g.window, g.wanted.w, g.wanted.h);
    if (x != g.wanted.x || y != g.wanted.y) SDL_SetWindowPosition(g.window, g.wanted.x, g.wanted.y);
}

void SavePlacement() {
    State& g = Get();
    if (g.placementFile.empty() || !g.window || g.windowed.w <= 0) return;
    bool full = (SDL_GetWindowFlags(g.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (!full) {
        SDL_GetWindowPosition(g.window, &g.windowed.x, &g.windowed.y);
        SDL_GetWindowSize(g.window, &g.windowed.w, &g.windowed.h);
    }
    std::error_code ec;
    std::filesystem::path path(g.placementFile), tmp = path;
    tmp += ".tmp";
    std::filesystem::create_directories(path.parent_path(), ec);
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << g.windowed.x << ' ' << g.windowed.y << ' ' << g.windowed.w << ' ' << g.windowed.h << ' '
            << (full ? 1 : 0) << '\n';
        if (!out) {
            Debug::LogWarning("window placement not saved: " + tmp.string());
            return;
        }
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) Debug::LogWarning("window placement not saved: " + ec.message());
}

}  // namespace Backend

void Graphics::ToggleFullscreen() {
    ToggleWindowFullscreen();
}
