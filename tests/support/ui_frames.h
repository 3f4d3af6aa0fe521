#pragma once
// Whole frames for UI tests, in the main loop's order and without a window:
// input and pointer events, scene phases, frame tasks, tweens, deferred
// destruction and layout, on the fixed 1/30 s clock. Also helpers that press
// and click UI objects through the real input queue.

#include <gtest/gtest.h>

#include "platform/app/app.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/scene/input.h"
#include "platform/scene/log.h"
#include "platform/scene/scene.h"
#include "platform/scene/task.h"
#include "platform/scene/time.h"
#include "platform/tween/tween.h"
#include "platform/ui/localization.h"
#include "platform/ui/ui.h"

struct UiFrames {
    static constexpr double kFrameSeconds = 1.0 / 30;

    static void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) App::Tick(kFrameSeconds);
    }
    // Frames until `seconds` of real time have passed.
    static void StepSeconds(double seconds) { Step(int(seconds / kFrameSeconds + 0.5)); }

    static void Reset() {
        App::ResetWorld();
        Audio::Init(true);
        Screen::SetSize(1080, 2640);
        Screen::SetSafeArea({0, 0, 1080, 2640});
        Localization::Reset();
        Localization::SetLocale("en");
        Debug::TakeLines();
    }

    static Vector2 CenterOf(GameObject* o) {
        RectTransform::LayoutAll();  // objects made since the last frame have no place yet
        auto* rt = o->GetComponent<RectTransform>();
        return rt ? rt->ScreenCenter() : o->transform.position().xy();
    }
    // Press at `from`, optionally move to `to`, release there: one frame each.
    static void Drag(Vector2 from, Vector2 to) {
        Input::FeedPointer(Input::PointerPhase::Down, from);
        Step();
        Input::FeedPointer(Input::PointerPhase::Move, to);
        Step();
        Input::FeedPointer(Input::PointerPhase::Up, to);
        Step();
    }
    static void Click(GameObject* o) {
        Vector2 p = CenterOf(o);
        Input::FeedPointer(Input::PointerPhase::Down, p);
        Step();
        Input::FeedPointer(Input::PointerPhase::Up, p);
        Step();
    }
    static bool LogContains(const std::vector<std::string>& lines, std::string_view part) {
        for (auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

// A fresh scene per case, torn down after it.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override { UiFrames::Reset(); }
    void TearDown() override {
        Scene::Get().Clear();
        Tweens::KillAll();
        TaskScheduler::StopAll();
        Time::SetTimeScale(1);
    }
};
