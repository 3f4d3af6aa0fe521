#include "platform/app/automation.h"

#include <signal.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>

#include "platform/app/app.h"
#include "platform/app/scene_probe.h"
#include "platform/render/graphics.h"
#include "platform/render/render.h"
#include "platform/scene/input.h"
#include "platform/scene/log.h"
#include "platform/scene/scene.h"
#include "platform/scene/time.h"
#include "platform/storage/prefs_store.h"
#include "platform/ui/ui.h"

using nlohmann::json;

namespace Automation {
namespace {

// Rejects a command with this message.
struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Frames a fed event may wait before it is applied (a press after a tap fed
// in the same go waits one); more means something keeps the queue full.
constexpr int kMaxFramesToApply = 8;

std::string Dump(const json& j) {
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

json Fail(const std::string& error) {
    return {{"ok", false}, {"error", error}};
}

const json& Field(const json& cmd, const char* name) {
    auto it = cmd.find(name);
    if (it == cmd.end()) throw CommandError(std::string("missing field \"") + name + "\"");
    return *it;
}

std::string StringField(const json& cmd, const char* name) {
    const json& v = Field(cmd, name);
    if (!v.is_string()) throw CommandError(std::string("field \"") + name + "\" must be a string");
    return v.get<std::string>();
}

float NumberField(const json& cmd, const char* name) {
    const json& v = Field(cmd, name);
    // 1e39 would become an infinite coordinate.
    if (!v.is_number() || !(std::abs(v.get<double>()) <= double(std::numeric_limits<float>::max())))
        throw CommandError(std::string("field \"") + name + "\" must be a number in float range");
    return v.get<float>();
}

// The first active object of that name, else the first inactive one.
GameObject* FindAny(const std::string& name) {
    if (GameObject* o = GameObject::Find(name)) return o;
    std::function<GameObject*(GameObject*)> visit = [&](GameObject* o) -> GameObject* {
        if (o->name == name) return o;
        for (GameObject* c : o->children())
            if (GameObject* hit = visit(c)) return hit;
        return nullptr;
    };
    for (GameObject* r : Scene::Get().roots())
        if (GameObject* hit = visit(r)) return hit;
    return nullptr;
}

GameObject* FindTopmostActive(const std::string& name) {
    GameObject* o = SceneProbe::TopmostActive(name);
    if (!o) throw CommandError("no active object named \"" + name + "\"");
    return o;
}

Vector2 WorldToScreen(Vector3 world) {
    Camera* cam = Camera::main();
    return cam ? cam->WorldToScreenPoint(world).xy() : world.xy();
}

// Runs frames until everything fed so far has been applied (at least one).
void FramesUntilApplied() {
    int n = 0;
    do {
        App::Frame();
    } while (Input::hasPendingEvents() && ++n < kMaxFramesToApply && !Application::quitRequested());
}

json FrameAnswer() {
    return {{"ok", true}, {"frame", Time::frameCount()}};
}

json Frames(const json& cmd) {
    int64_t n = 1;
    if (cmd.contains("n")) {
        const json& v = cmd["n"];
        if (!v.is_number_integer() || v.get<int64_t>() < 0)
            throw CommandError("field \"n\" must be a whole number >= 0");
        n = v.get<int64_t>();
    }
    for (int64_t i = 0; i < n && !Application::quitRequested(); ++i) App::Frame();
    return FrameAnswer();
}

json TouchCommand(const json& cmd) {
    std::string phase = StringField(cmd, "phase");
    Vector2 p{NumberField(cmd, "x"), NumberField(cmd, "y")};
    if (phase == "down")
        Input::FeedPointer(Input::PointerPhase::Down, p);
    else if (phase == "move")
        Input::FeedPointer(Input::PointerPhase::Move, p);
    else if (phase == "up")
        Input::FeedPointer(Input::PointerPhase::Up, p);
    else
        throw CommandError("phase must be down, move or up, not \"" + phase + "\"");
    return {{"ok", true}};
}

json Click(const json& cmd) {
    // Where a finger would press it: the middle of its rectangle or sprite.
    Vector2 p = SceneProbe::ScreenPointOf(*FindTopmostActive(StringField(cmd, "name")));
    Input::FeedPointer(Input::PointerPhase::Down, p);
    FramesUntilApplied();
    Input::FeedPointer(Input::PointerPhase::Up, p);
    FramesUntilApplied();
    json answer = FrameAnswer();
    answer["x"] = p.x;
    answer["y"] = p.y;
    return answer;
}

// The desktop keyboard's keys by name; "back" is the phone's back key.
json KeyCommand(const json& cmd) {
    static const std::map<std::string, Key> KEYS = {
        {"escape", Key::Escape}, {"return", Key::Return}, {"space", Key::Space}, {"left", Key::Left},
        {"right", Key::Right},   {"up", Key::Up},         {"down", Key::Down},   {"c", Key::C},
        {"x", Key::X},           {"r", Key::R},           {"back", Key::Back}};
    std::string name = StringField(cmd, "key");
    if (name == "f11") {
        Graphics::ToggleFullscreen();
        App::Frame();
        return FrameAnswer();
    }
    auto it = KEYS.find(name);
    if (it == KEYS.end())
        throw CommandError("unknown key \"" + name +
                           "\" (escape, return, space, left, right, up, down, c, x, r, f11 or back)");
    Input::FeedKey(it->second, true);
    Input::FeedKey(it->second, false);
    FramesUntilApplied();
    return FrameAnswer();
}

json Get(const json& cmd) {
    std::string name = StringField(cmd, "name");
    GameObject* o = FindAny(name);
    if (!o) throw CommandError("no object named \"" + name + "\"");
    Vector3 world = o->transform.position();
    // UI objects live in screen pixels already.
    Vector2 screen = o->GetComponent<RectTransform>() ? world.xy() : WorldToScreen(world);
    json answer = {{"ok", true},           {"active", o->activeInHierarchy()},
                   {"x", world.x},         {"y", world.y},
                   {"screen_x", screen.x}, {"screen_y", screen.y}};
    std::optional<std::string> text = SceneProbe::TextOf(*o);
    answer["text"] = text ? json(*text) : json(nullptr);
    return answer;
}

json TreeOf(const GameObject* o) {
    json children = json::array();
    for (const GameObject* c : o->children()) children.push_back(TreeOf(c));
    return {{"name", o->name}, {"active", o->activeInHierarchy()}, {"children", std::move(children)}};
}

json Tree() {
    json roots = json::array();
    for (const GameObject* r : Scene::Get().roots()) roots.push_back(TreeOf(r));
    return {{"ok", true}, {"tree", std::move(roots)}};
}

json LogLines() {
    return {{"ok", true}, {"lines", Debug::TakeLines()}};
}

json Screenshot(const json& cmd) {
    std::string file = StringField(cmd, "file");
    if (!App::Screenshot(file)) throw CommandError("could not write a screenshot to " + file);
    return {{"ok", true}};
}

// A disk with that many bytes left for the store, for tests of saves that fail.
json FreeSpace(const json& cmd) {
    const json& v = Field(cmd, "bytes");
    if (!v.is_number_integer()) throw CommandError("field \"bytes\" must be an integer");
    PrefsStore::SimulateFreeSpace(v.get<int64_t>());
    return {{"ok", true}};
}

json Dispatch(const json& cmd, bool& quit) {
    if (!cmd.is_object()) throw CommandError("a command is a JSON object");
    std::string name = StringField(cmd, "cmd");
    if (name == "frames") return Frames(cmd);
    if (name == "touch") return TouchCommand(cmd);
    if (name == "click") return Click(cmd);
    if (name == "key") return KeyCommand(cmd);
    if (name == "text") {
        Input::FeedText(StringField(cmd, "text"));
        return {{"ok", true}};
    }
    if (name == "text_end") {
        Input::FeedTextEnd();
        return {{"ok", true}};
    }
    if (name == "background" || name == "foreground") {
        Input::FeedApplicationPause(name == "background");
        FramesUntilApplied();
        return FrameAnswer();
    }
    if (name == "get") return Get(cmd);
    if (name == "tree") return Tree();
    if (name == "log") return LogLines();
    if (name == "screenshot") return Screenshot(cmd);
    if (name == "free_space") return FreeSpace(cmd);
    if (name == "quit") {
        quit = true;
        Application::Quit();
        return {{"ok", true}};
    }
    throw CommandError("unknown command \"" + name + "\"");
}

}  // namespace

std::string Handle(const std::string& line, bool& quit) {
    json cmd = json::parse(line, nullptr, false);
    if (cmd.is_discarded()) return Dump(Fail("malformed JSON"));
    try {
        return Dump(Dispatch(cmd, quit));
    } catch (const CommandError& e) {
        return Dump(Fail(e.what()));
    } catch (const std::exception& e) {
        // A fault inside the game while it ran the command; keep the channel alive.
        Debug::LogError(std::string("automation command failed: ") + e.what());
        return Dump(Fail(std::string("command failed: ") + e.what()));
    }
}

namespace {

// SIGTERM or SIGINT ends the channel's input as its end would, so the game
// quits cleanly (storing what it still has to) whether the signal comes
// while a command runs or while a line is awaited: a flag alone could land
// just before the read and leave it waiting for a line that never comes.
int gInput = -1;
struct sigaction gPrevious[2];

void EndInput(int sig) {
    if (gInput >= 0) close(gInput);
    gInput = -1;
    const struct sigaction& previous = gPrevious[sig == SIGINT ? 1 : 0];
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && !(previous.sa_flags & SA_SIGINFO))
        previous.sa_handler(sig);  // the display's own: the frame loop ends too
}

void EndInputOnSignals(std::FILE* in) {
    gInput = fileno(in);
    struct sigaction action {};
    action.sa_handler = EndInput;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, &gPrevious[0]);
    sigaction(SIGINT, &action, &gPrevious[1]);
}

void RestoreSignals() {
    sigaction(SIGTERM, &gPrevious[0], nullptr);
    sigaction(SIGINT, &gPrevious[1], nullptr);
    gInput = -1;
}

}  // namespace

void Run(std::FILE* in, std::FILE* out) {
    EndInputOnSignals(in);
    char* buffer = nullptr;
    size_t capacity = 0;
    bool quit = false;
    while (!quit && !Application::quitRequested()) {
        ssize_t got = getline(&buffer, &capacity, in);
        if (got < 0) break;  // end of input: quit cleanly
        std::string line(buffer, size_t(got));
        if (line.find_first_not_of(" \t\r\n") == std::string::npos) continue;
        std::string answer = Handle(line, quit);
        std::fputs(answer.c_str(), out);
        std::fputc('\n', out);
        std::fflush(out);
    }
    std::free(buffer);
    RestoreSignals();
}

}  // namespace Automation
