#pragma once
// Frame tasks: coroutines on the main loop that wait across frames.
//
//   Task Blink(Ref<GameObject> o) {
//       for (;;) { o->SetActive(!o->activeSelf()); co_await Seconds(0.5f); }
//   }
//   owner->StartTask(Blink(obj));
//
// A task belongs to the component that started it and ends when that
// component is destroyed. Waits are in game time (time scale 0 holds them).
// Pass values as coroutine parameters: lambda captures dangle after a suspend.

#include <coroutine>
#include <cstddef>
#include <cstdint>

#include "platform/scene/object.h"

class Component;

using TaskId = uint64_t;

class Task {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    enum class WaitKind : uint8_t { None, NextFrame, Until, OtherTask };
    struct promise_type {
        WaitKind wait = WaitKind::None;
        int64_t waitFrame = 0;  // NextFrame: the frame it suspended in
        double waitUntil = 0;   // Until: game time to reach
        TaskId waitTask = 0;    // OtherTask: the task to outlive

        Task get_return_object() { return Task(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Task(Task&& o) noexcept : _h(o._h) { o._h = nullptr; }
    Task& operator=(Task&&) = delete;
    ~Task() {
        if (_h) _h.destroy();
    }
    Handle Release() {
        Handle h = _h;
        _h = nullptr;
        return h;
    }

private:
    explicit Task(Handle h) : _h(h) {}
    Handle _h;
};

// Names a started task; awaiting it waits until it has ended.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(TaskId id) : _id(id) {}
    bool IsRunning() const;
    void Stop() const;  // ends it now, as if its owner were destroyed
    TaskId id() const { return _id; }

    bool await_ready() const { return !IsRunning(); }
    void await_suspend(Task::Handle h) const {
        h.promise().wait = Task::WaitKind::OtherTask;
        h.promise().waitTask = _id;
    }
    void await_resume() const {}

private:
    TaskId _id = 0;
};

struct NextFrame {
    bool await_ready() const { return false; }
    void await_suspend(Task::Handle h) const;
    void await_resume() const {}
};

// Waits this many seconds of game time.
struct Seconds {
    float seconds;
    explicit Seconds(float s) : seconds(s) {}
    bool await_ready() const { return false; }
    void await_suspend(Task::Handle h) const;
    void await_resume() const {}
};

class TaskScheduler {
public:
    static TaskHandle Start(Component* owner, Task task);
    // Resumes every task whose wait is over; ends tasks whose owner is gone.
    static void Tick();
    static size_t RunningCount();
    static void StopAll();
};
