#pragma once
// World rendering: sprite renderers seen through an orthographic camera.
// Screen coordinates are pixels with the origin at the bottom left.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/render/sprite.h"
#include "platform/scene/math.h"
#include "platform/scene/scene.h"

class SpriteRenderer : public Component {
public:
    Sprite sprite;
    Color color = Color::White();
    int sortingOrder = 0;  // higher draws later (on top)
    bool flipX = false;
    // Drawn this much larger than its box, for a brief pop; bounds and
    // colliders keep the true size.
    float drawScale = 1;

    // World box of the drawn sprite (sprite size x lossy scale, rotation included).
    Bounds bounds() const;
};

class Camera : public Component {
public:
    float orthographicSize = 5;  // half the view height, world units
    Rect rect{0, 0, 1, 1};       // normalised viewport on the screen
    Color backgroundColor = Color::Hex(0x202030);
    int depth = 0;  // cameras draw in increasing depth

    // The active camera tagged "MainCamera", else the first active one, else
    // the first one made (null when there is none).
    static Camera* main();
    // Live cameras in creation order.
    static const std::vector<Camera*>& All();

    // Screen pixels (origin bottom left) <-> world, at depth z = 0.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Rect pixelRect() const;  // viewport in screen pixels
    float aspect() const;    // viewport width / height

    void OnCreate() override;
    void OnDestroy() override;
};

// Screen size, safe area and application settings.
class Screen {
public:
    static int width();
    static int height();
    static Rect safeArea();             // pixels, origin bottom left
    static void SetSize(int w, int h);  // the window or headless surface
    static void SetSafeArea(Rect r);    // default: the whole screen
    enum class Orientation { Portrait, Landscape };
    static void SetOrientation(Orientation o) { _orientation = o; }
    static Orientation orientation() { return _orientation; }
    // Shifts the presented picture by `pixels` of the play area (a screen
    // shake, x right, y up). Nothing is redrawn for it, and screenshots read
    // the frame unshifted.
    static void SetPresentOffset(Vector2 pixels) { _presentOffset = pixels; }
    static Vector2 presentOffset() { return _presentOffset; }

private:
    static inline Orientation _orientation = Orientation::Portrait;
    static inline Vector2 _presentOffset{0, 0};
};

class Application {
public:
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    static void Quit();  // the main loop ends after this frame
    static bool quitRequested();
    static void ClearQuit();  // a fresh run after Quit (tests, restarts)
    // Something in quick motion outside tweens and physics (particles, a
    // flashing warning) keeps the full frame rate for this frame; without it a
    // still screen runs at half the rate.
    static void KeepFullRate() { _fullRate = true; }
    static bool TakeFullRate() { return std::exchange(_fullRate, false); }
    // Logs; with a window, a web address (http or https, no spaces or control
    // characters) goes to the installed opener. Both live with the opener
    // (platform/services), outside the SDL-free model.
    static void OpenURL(const std::string& url);
    static void SetUrlOpener(std::function<void(const std::string&)> opener);
    // e.g. "en", "ja", "zh-Hans", from LC_ALL, LC_MESSAGES or LANG.
    static std::string systemLanguage();
    // "zh_TW.UTF-8" -> "zh-Hant", "pt_BR" -> "pt", "C" or unreadable -> "en".
    static std::string LanguageFromLocale(const std::string& posixLocale);

private:
    static inline bool _fullRate = false;
};
