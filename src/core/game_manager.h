#pragma once
// Start-up settings of the run: frame rate, orientation and the debug-log
// switch, applied on the first frame.

#include <cstdint>

#include "platform/scene/object.h"
#include "platform/scene/scene.h"

class GameManager : public Component {
public:
    static constexpr int TARGET_FRAME_RATE = 30;

    Ref<Component> initDisplayMng;  // the home screen; kept for the scene, not read
    Ref<GameObject> networkManager;
    bool debugLogEnabled = true;
    int32_t frameCount = 0;
    float prevTime = 0;  // real seconds since start: start of the frame-rate window

    GameObject* NetworkManager() const { return networkManager.get(); }

    void OnFirstFrame() override;

    // Counts a frame; every half second of real time logs "{fps}fps". Nothing
    // calls it in the running game: a tool for profiling sessions.
    void OutPupFramerate();
};

// Start-up hooks of the phone builds. The desktop and headless builds have no
// native leak detector nor advertising identifier, so both only mark the scene.
class SetupNativeLeakDetection : public Component {
public:
    void OnFirstFrame() override;
};

class IDFA : public Component {};
