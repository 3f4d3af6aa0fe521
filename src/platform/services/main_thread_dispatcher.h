#pragma once
// Runs actions queued from any thread on the main loop, in queue order, during
// this component's Update. One is instantiated at start-up; actions queued
// while none exists wait for it.

#include <functional>

#include "platform/scene/scene.h"

class MainThreadDispatcher : public Component {
public:
    // Thread-safe. Actions queued while the queue runs wait for the next frame.
    static void Enqueue(std::function<void()> action);
    // Runs what is queued now (the Update; tests without a scene call it too).
    static void RunQueued();
    static size_t QueuedCount();
    // Forgets every queued action (a fresh start).
    static void Clear();

    void Update() override { RunQueued(); }
};
