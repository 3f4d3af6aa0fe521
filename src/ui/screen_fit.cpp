/*
 * Fits the interface and camera to the screen: one component anchors a panel to the safe area, one
 * sets the canvas reference resolution, and one recomputes the camera viewport each update to hold
 * a fixed aspect.
 */
#include "ui/screen_fit.h"

void SafeAreaCanvas::OnCreate() {
    _panel = Ref<RectTransform>(GetComponent<RectTransform>());
    ApplySafeArea();
}

void SafeAreaCanvas::ApplySafeArea() {
    Rect area = Screen::safeArea();
    if (area == _lastSafeArea) return;
    RectTransform* panel = _panel.get();
    int w = Screen::width(), h = Screen::height();
    if (!panel || w <= 0 || h <= 0) return;
    // Remembered only once it can be applied, so a call made before the screen has a size does not
    // block a later one.
    _lastSafeArea = area;
    float sw = float(w), sh = float(h);
    panel->anchorMin = {area.x / sw, area.y / sh};
    panel->anchorMax = {(area.x + area.width) / sw, (area.y + area.height) / sh};
}

void UICanvasInitializer::Execute() {
    if (!_scaler) _scaler = Ref<Canvas>(GetComponent<Canvas>());
    if (Canvas* canvas = _scaler.get()) canvas->referenceResolution = REFERENCE_RESOLUTION;
}

Rect AspectKeeper::ViewportFor(float screenWidth, float screenHeight, Vector2 aspect) {
    if (screenWidth <= 0 || screenHeight <= 0 || aspect.x <= 0 || aspect.y <= 0) return {0, 0, 1, 1};
    float s = screenWidth / screenHeight;
    float t = aspect.x / aspect.y;
    // For aspect 9:16 on 1920x1080, r is about 0.316, giving a centred column from x 0.342. On
    // 1080x2400, r is 1.25, giving height 0.8 from y 0.1.
    float r = t / s;
    if (r < 1) return {0.5f - r / 2, 0, r, 1};
    return {0, 0.5f - 1 / (2 * r), 1, 1 / r};
}

void AspectKeeper::Update() {
    if (Camera* camera = targetCamera.get())
        camera->rect = ViewportFor(float(Screen::width()), float(Screen::height()), aspectVec);
}
