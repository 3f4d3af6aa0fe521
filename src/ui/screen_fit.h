#pragma once
// Keeping the presentation fitted to the device: the safe-area panel, canvas
// scaling and the camera's aspect.

#include "platform/render/render.h"
#include "platform/ui/ui.h"

// Anchors its panel to the platform's safe area; re-applied when it changes.
class SafeAreaCanvas : public Component {
public:
    void OnCreate() override;
    void Update() override { ApplySafeArea(); }
    void ApplySafeArea();

private:
    Ref<RectTransform> _panel;
    Rect _lastSafeArea{0, 0, 0, 0};
};

// Scales its canvas from the 1080 x 2640 reference, expanding to the screen.
class UICanvasInitializer : public Component {
public:
    static constexpr Vector2 REFERENCE_RESOLUTION{1080, 2640};
    Ref<Canvas> _scaler;  // null: the canvas on this object

    void OnEnable() override { Execute(); }
    void Execute();
};

// Letter- or pillarboxes a camera to a target aspect.
class AspectKeeper : public Component {
public:
    Ref<Camera> targetCamera;
    Vector2 aspectVec{1080, 2640};  // width, height

    void Update() override;
    // The normalised viewport for a screen of w x h pixels.
    static Rect ViewportFor(float screenWidth, float screenHeight, Vector2 aspect);
};
