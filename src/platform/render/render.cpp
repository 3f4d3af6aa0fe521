/*
 * Keeps the state that drawing and input conversion rely on: sprite bounds, the list of cameras,
 * and process-wide screen and application settings. Cameras join the list in OnCreate and leave it
 * in OnDestroy. A camera's viewport is computed from the current screen size at each call, so a
 * resize takes effect in the next conversion.
 */
#include "platform/render/render.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/scene/log.h"

// ---------------------------------------------------------------- SpriteRenderer

Bounds SpriteRenderer::bounds() const {
    Vector3 s = transform().lossyScale();
    Vector2 size = sprite.size();
    float w = std::abs(size.x * s.x), h = std::abs(size.y * s.y);
    float r = transform().rotation() * DEG2RAD;
    float c = std::abs(std::cos(r)), n = std::abs(std::sin(r));
    // Half extents of the upright box around the rotated sprite: a 4 by 2 sprite turned 90 degrees
    // gives 1 and 2.
    return {transform().position(), {(w * c + h * n) / 2, (w * n + h * c) / 2, 0}};
}

// ---------------------------------------------------------------- Camera

namespace {
std::vector<Camera*> gCameras;  // creation order
}

Camera* Camera::main() {
    for (Camera* c : gCameras)
        if (c->gameObject().tag == "MainCamera" && c->isActiveAndEnabled()) return c;
    for (Camera* c : gCameras)
        if (c->isActiveAndEnabled()) return c;
    return gCameras.empty() ? nullptr : gCameras.front();
}

// Refers to the live list, so creating or destroying a camera while looping over it invalidates
// the loop's iterators.
const std::vector<Camera*>& Camera::All() {
    return gCameras;
}

void Camera::OnCreate() {
    gCameras.push_back(this);
}
void Camera::OnDestroy() {
    gCameras.erase(std::remove(gCameras.begin(), gCameras.end(), this), gCameras.end());
}

Rect Camera::pixelRect() const {
    float w = float(Screen::width()), h = float(Screen::height());
    return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

float Camera::aspect() const {
    Rect p = pixelRect();
    return p.height > 0 ? p.width / p.height : 1;
}

// The view is 2 * orthographicSize world units tall and centred on the
// camera's position; depth is measured from the camera along +z.
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    Rect p = pixelRect();
    Vector3 cam = transform().position();
    // One scale serves both axes: with size 5 and a viewport 1000 pixels high it is 0.01, so 100
    // pixels right of centre is 1 unit. A viewport without height maps every point to the camera's
    // x and y instead of dividing by zero.
    float unitsPerPixel = p.height > 0 ? 2 * orthographicSize / p.height : 0;
    Vector2 c = p.center();
    return {cam.x + (screen.x - c.x) * unitsPerPixel, cam.y + (screen.y - c.y) * unitsPerPixel,
            cam.z + screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Rect p = pixelRect();
    Vector3 cam = transform().position();
    float pixelsPerUnit = orthographicSize > 0 ? p.height / (2 * orthographicSize) : 0;
    Vector2 c = p.center();
    return {c.x + (world.x - cam.x) * pixelsPerUnit, c.y + (world.y - cam.y) * pixelsPerUnit,
            world.z - cam.z};
}

// ---------------------------------------------------------------- Screen

namespace {
int gWidth = 1080, gHeight = 2640;
bool gSafeAreaSet = false;
Rect gSafeArea;
}  // namespace

int Screen::width() {
    return gWidth;
}
int Screen::height() {
    return gHeight;
}
Rect Screen::safeArea() {
    // Follows the screen size until SetSafeArea is called; from then on the given rectangle stays
    // as it is, even after SetSize.
    return gSafeAreaSet ? gSafeArea : Rect{0, 0, float(gWidth), float(gHeight)};
}
void Screen::SetSize(int w, int h) {
    gWidth = std::max(1, w);
    gHeight = std::max(1, h);
}
void Screen::SetSafeArea(Rect r) {
    gSafeAreaSet = true;
    gSafeArea = r;
}

// ---------------------------------------------------------------- Application

namespace {
int gTargetFrameRate = 60;
bool gQuit = false;
}  // namespace

int Application::targetFrameRate() {
    return gTargetFrameRate;
}
void Application::SetTargetFrameRate(int fps) {
    gTargetFrameRate = fps;
}
void Application::Quit() {
    gQuit = true;
}
bool Application::quitRequested() {
    return gQuit;
}
void Application::ClearQuit() {
    gQuit = false;
}

std::string Application::LanguageFromLocale(const std::string& value) {
    // Cuts off the encoding and modifier, so "sr_RS@latin" continues as "sr_RS" and ends as "sr".
    std::string v = value.substr(0, value.find_first_of(".@"));
    if (v.empty() || v == "C" || v == "POSIX") return "en";
    std::string lang, region;
    size_t sep = v.find_first_of("_-");
    lang = v.substr(0, sep);
    if (sep != std::string::npos) region = v.substr(sep + 1);
    // The cast matters because tolower is undefined for negative char values other than EOF.
    for (auto& ch : lang) ch = char(std::tolower((unsigned char)ch));
    for (auto& ch : region) ch = char(std::toupper((unsigned char)ch));
    if (lang == "zh") {
        // The script name counts like a region here, so "zh-Hant" is recognised as well as
        // "zh_TW"; plain "zh" falls through to "zh-Hans".
        if (region == "TW" || region == "HK" || region == "MO" || region == "HANT") return "zh-Hant";
        return "zh-Hans";
    }
    if (lang == "nb" || lang == "nn") return "no";  // Norwegian locales name the written standard
    if (lang.size() < 2 || lang.size() > 3) return "en";
    for (char ch : lang)
        if (ch < 'a' || ch > 'z') return "en";
    return lang;
}

std::string Application::systemLanguage() {
    // The first variable that is set and not empty decides alone: LC_ALL=C gives "en" even when
    // LANG names another language.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) return LanguageFromLocale(v);
    }
    return "en";
}
