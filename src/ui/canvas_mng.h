#pragma once
// Markers of the three canvases (back, middle, front), each a singleton.

#include "core/manager.h"
#include "platform/scene/scene.h"

class CanvasBackMng : public Component, public Manager<CanvasBackMng> {
public:
    // Scene values.
    Ref<GameObject> adsFrame;
    Ref<GameObject> box;  // hidden until a stage starts

    void OnCreate() override { RegisterInstance(this); }
    void OnFirstFrame() override {
        if (GameObject* b = box.get()) b->SetActive(false);
    }
};

class CanvasMiddleMng : public Component, public Manager<CanvasMiddleMng> {
public:
    void OnCreate() override { RegisterInstance(this); }
};

class CanvasFrontMng : public Component, public Manager<CanvasFrontMng> {
public:
    void OnCreate() override { RegisterInstance(this); }
};
