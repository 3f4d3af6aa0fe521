/*
 * Advances the game by one frame in a fixed order of phases, and returns the shared runtimes to a
 * fresh state. The phases pass data through the global clock, input and scene, so moving one
 * changes what the later ones see in the same frame.
 */
#include "platform/world/world.h"

#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/scene/input.h"
#include "platform/scene/scene.h"
#include "platform/scene/task.h"
#include "platform/scene/time.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace World {

namespace {
// Not touched by Reset: a hook stays until SetInputHook replaces it.
std::function<void()> gInputHook;
}

void Tick(double unscaledDt, const Services& services) {
    Time::BeginFrame(unscaledDt);
    if (services.afterClock) services.afterClock();
    Input::BeginFrame();
    Scene& scene = Scene::Get();
    if (Input::applicationPauseChanged()) scene.SendApplicationPause(Input::applicationPaused());
    EventSystem::Process();
    if (gInputHook) gInputHook();
    // A pause tapped in this frame stops this frame's step: a round-ending
    // contact must not open its dialog over a pause that froze its tweens.
    Time::ApplyTimeScale();
    Physics2D::Simulate(Time::deltaTime());
    if (services.afterPhysics) services.afterPhysics();
    scene.RunFirstFrames();
    scene.RunUpdate();
    if (services.afterUpdate) services.afterUpdate();
    TaskScheduler::Tick();
    Tweens::Update(Time::deltaTime(), Time::unscaledDeltaTime());
    scene.RunLateUpdate();
    scene.FlushDestroyed();
    // Comes last so that positions changed by updates, tweens and late updates, such as scrolling,
    // are laid out in the same tick.
    RectTransform::LayoutAll();
}

void SetInputHook(std::function<void()> hook) {
    gInputHook = std::move(hook);
}

void Reset() {
    // The scene goes first, so tasks or tweens started while its objects are torn down are ended
    // by the calls below.
    Scene::Get().Clear();
    TaskScheduler::StopAll();
    Tweens::KillAll();
    Physics2D::Reset();
    Time::Reset();
    Input::Reset();
    EventSystem::Reset();
    Application::ClearQuit();
}

}  // namespace World
