#pragma once
// UI basics: canvases scaled from a reference resolution, rectangles laid out
// by anchors, images, text labels, canvas groups and pointer events.
//
// A canvas covers the screen; its units are reference pixels (1080 x 2640,
// "expand": the whole reference area stays visible). World coordinates of UI
// objects are screen pixels (origin bottom left). The layout pass owns
// transform.localPosition of every object with a RectTransform: move UI
// through anchoredPosition (tweens do this for you).

#include <functional>
#include <string>
#include <vector>

#include "platform/render/sprite.h"
#include "platform/scene/math.h"
#include "platform/scene/scene.h"

class Canvas final : public Component {
public:
    int sortingOrder = 0;          // higher draws later and is hit first
    bool drawBehindWorld = false;  // true: drawn before the cameras (a backdrop canvas)
    Vector2 referenceResolution{1080, 2640};

    float scaleFactor() const;          // screen pixels per canvas unit
    void OnCreate() override;           // adds the canvas's RectTransform if missing
    static std::vector<Canvas*> All();  // live canvases, draw order
    void OnDestroy() override;
};

class RectTransform final : public Component {
public:
    RectTransform();
    ~RectTransform() override;
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;     // pivot relative to the anchors' reference point, canvas units
    Vector2 sizeDelta{100, 100};  // size minus the anchors' span

    // Stretch to fill the parent, with optional insets (left, bottom, right, top).
    void Stretch(float l = 0, float b = 0, float r = 0, float t = 0);
    void SetAnchors(Vector2 min, Vector2 max) { anchorMin = min, anchorMax = max; }

    // Size and local rect (relative to the pivot) in canvas units.
    Vector2 size() const;
    Rect rect() const;
    // Screen-pixel box of the four corners (rotation and scale included).
    Rect ScreenRect() const;
    Vector2 ScreenCenter() const { return ScreenRect().center(); }
    // Sets anchoredPosition so the pivot lands on this screen point.
    void SetScreenPosition(Vector2 screen);

    // Recomputes localPosition of every object under a canvas from the
    // anchors (run each frame before draw and hit-test). Nothing happens when
    // no rectangle, canvas, screen size or parent changed since the last pass
    // and no laid-out position was moved by hand.
    static void LayoutAll();

private:
    // What the last layout pass saw and wrote.
    struct LaidOut {
        Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        const GameObject* parent = nullptr;
        float x = 0, y = 0;
        Rect rect;          // its own, as the pass placed it
        uint64_t pass = 0;  // the full pass it was last placed in; older: not on a canvas
    };
    LaidOut _laid;
    size_t _registryIndex = 0;
    friend struct LayoutRegistry;
};

// Multiplies the alpha of everything below it; can stop hits.
class CanvasGroup final : public Component {
public:
    float alpha = 1;
    bool blocksRaycasts = true;
};

// Clips everything drawn at and below its object to its rectangle, and stops
// hits outside it (the viewport of a scroll view).
class RectMask2D final : public Component {};

// Something drawn on a canvas.
class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    Canvas* canvas() const;
    // Screen pixels per canvas unit: the scale factor of the outermost canvas.
    float rootScale() const;
    RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
    void OnCreate() override;  // adds a RectTransform if missing
};

class Image : public Graphic {
public:
    Sprite sprite;  // none: a flat colour rectangle
    bool preserveAspect = false;
    float cornerRadius = 0;               // canvas units; rounded panels and buttons
    Color outlineColor = Color::Clear();  // drawn when alpha > 0
    float outlineWidth = 0;
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// A label's text may mark links as <link="id">words</link>: the label shows
// the words alone, and the link covers their bytes in the shown text.
struct TextLink {
    std::string id;
    size_t begin = 0, end = 0;
};
struct LinkedText {
    std::string shown;
    std::vector<TextLink> links;
};
// Unclosed or malformed marks stay in the shown text as they are.
LinkedText ParseTextLinks(const std::string& text);

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }
    std::string text;     // UTF-8
    float fontSize = 48;  // canvas units
    bool bold = false;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = true;         // wrap at the rect's width
    bool shrinkToFit = true;  // scale down (to half at most) when it overflows the rect
    // Font choice by locale code ("ja", "th", "zh-Hant", ...); empty follows Text::SetDefaultLocale.
    std::string locale;
    Color outlineColor = Color::Clear();
    float outlineWidth = 0;

    static void SetDefaultLocale(const std::string& code);
    static const std::string& defaultLocale();
    // Characters of `text` that the fonts of `locale`'s labels (its script's
    // face and Noto Sans, regular and bold) lack, checked against the font files.
    static std::vector<char32_t> UncoveredCharacters(const std::string& text, const std::string& locale);
    // Height in canvas units the text takes at its own size, wrapped at
    // `width` canvas units (as drawn: fonts at the root canvas's scale).
    float PreferredHeight(float width) const;

    // A label of the last drawn frame whose text did not fit its box even at
    // the smallest size shrinking allows: it spills over, or a word had to be
    // cut. Each such text also logs one warning. For tests and tools.
    struct Unfit {
        std::string object;  // "parent/name"
        std::string text;
        int pixelSize = 0;
        bool overflows = false;
        int splitWords = 0;
    };
    static const std::vector<Unfit>& UnfitLabels();

    // One character (with its marks) of the shown text as the label lays it
    // out when drawn: same font, size, wrapping, shrinking and alignment.
    struct Glyph {
        size_t begin = 0, end = 0;  // bytes of ParseTextLinks(text).shown
        Rect rect;                  // in the label's local units, like its RectTransform's rect
    };
    std::vector<Glyph> LaidOutGlyphs() const;
};

struct PointerEventData {
    int pointerId = 0;
    Vector2 position;  // screen pixels
    Vector2 pressPosition;
    Vector2 delta;
    GameObject* pointerPress = nullptr;  // object that took the press
    GameObject* hovered = nullptr;       // topmost hit under the pointer now
    bool mouse = false;                  // a desktop mouse button, not a finger
    // The press was taken away (the window lost the focus): a release that
    // lets nothing happen.
    bool canceled = false;
};

// Pointer interfaces: a component receives an event when it implements the
// interface and is on the hit object or the nearest ancestor that does.
class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData&) = 0;
};
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData&) = 0;
};
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData&) = 0;
};
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnBeginDrag(const PointerEventData&) {}
    virtual void OnDrag(const PointerEventData&) = 0;
    virtual void OnEndDrag(const PointerEventData&) {}
};

// Turns touch 0 into pointer events. Press: the topmost raycast target under
// the touch (front to back) picks the down handler. Release: up goes to the
// pressed object even off it; click only when released over the same object.
class EventSystem {
public:
    static void Process();
    // Topmost raycast target under a screen point, or null.
    static GameObject* RaycastTop(Vector2 screen);
    static GameObject* currentPress();
    // Whether a touch at the middle of the object's rectangle would land on it
    // (it is active and nothing is drawn over it there): keys act only where a
    // finger could.
    static bool Reaches(const GameObject* o);
    static void Reset();
};
