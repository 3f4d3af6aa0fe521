/*
 * Keeps the started coroutines in one list and resumes them a step at a time. Start runs a task's
 * first step at once; after that Tick resumes it whenever the wait it stored in its promise is
 * over. A task is known by its id, and whether it has ended is simply whether its entry is still
 * in the list. Steps may start or stop other tasks, so code here looks entries up again by id
 * instead of keeping pointers across a resume.
 */
#include "platform/scene/task.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "platform/scene/log.h"
#include "platform/scene/scene.h"
#include "platform/scene/time.h"

namespace {
struct Entry {
    TaskId id;
    Ref<Component> owner;
    Task::Handle handle;
};

TaskId gNextId = 1;
// Tasks inside resume() (nested when one starts another) cannot be destroyed
// there; stopping one only marks it.
std::vector<TaskId> gRunning;
std::vector<TaskId> gStopRequested;

bool IsRunningNow(TaskId id) {
    return std::find(gRunning.begin(), gRunning.end(), id) != gRunning.end();
}
std::vector<Entry> gTasks;  // start order; ended tasks are erased

Entry* FindEntry(TaskId id) {
    for (auto& e : gTasks)
        if (e.id == id) return &e;
    return nullptr;
}

// NextFrame needs a later frame than the one it suspended in: suspended in frame 10, it is ready
// from frame 11.
bool Ready(const Task::promise_type& p) {
    switch (p.wait) {
        case Task::WaitKind::None:
            return true;
        case Task::WaitKind::NextFrame:
            return Time::frameCount() > p.waitFrame;
        case Task::WaitKind::Until:
            return Time::time() >= p.waitUntil;
        case Task::WaitKind::OtherTask:
            return FindEntry(p.waitTask) == nullptr;
    }
    return true;
}

// Resumes one step; true when the task has finished or was stopped meanwhile.
bool Step(TaskId id, Task::Handle h) {
    gRunning.push_back(id);
    // Cleared first, so a wait that is already over cannot be mistaken for a new one.
    h.promise().wait = Task::WaitKind::None;
    h.resume();
    gRunning.pop_back();
    auto stop = std::find(gStopRequested.begin(), gStopRequested.end(), id);
    bool stopped = stop != gStopRequested.end();
    if (stopped) gStopRequested.erase(stop);
    return h.done() || stopped;
}

// Ends a task now, or marks it if it is inside resume(); Step then reports it stopped and its
// caller removes it. An unknown id does nothing.
void Remove(TaskId id) {
    if (IsRunningNow(id)) {
        if (std::find(gStopRequested.begin(), gStopRequested.end(), id) == gStopRequested.end())
            gStopRequested.push_back(id);
        return;
    }
    for (size_t i = 0; i < gTasks.size(); ++i)
        if (gTasks[i].id == id) {
            Task::Handle h = gTasks[i].handle;
            // The entry goes before the frame: destructors run by destroy() may start or stop
            // tasks and so change gTasks.
            gTasks.erase(gTasks.begin() + long(i));
            h.destroy();
            return;
        }
}
}  // namespace

// Swallowing the exception lets the coroutine reach its final suspend, so a task that threw is
// removed like a finished one.
void Task::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Debug::LogError(std::string("frame task failed: ") + e.what());
    } catch (...) {
        Debug::LogError("frame task failed");
    }
}

void NextFrame::await_suspend(Task::Handle h) const {
    h.promise().wait = Task::WaitKind::NextFrame;
    h.promise().waitFrame = Time::frameCount();
}

void Seconds::await_suspend(Task::Handle h) const {
    h.promise().wait = Task::WaitKind::Until;
    h.promise().waitUntil = Time::time() + seconds;
}

bool TaskHandle::IsRunning() const {
    return _id && FindEntry(_id) != nullptr;
}
void TaskHandle::Stop() const {
    Remove(_id);
}

TaskHandle TaskScheduler::Start(Component* owner, Task task) {
    Task::Handle h = task.Release();
    if (!h) return {};
    TaskId id = gNextId++;
    gTasks.push_back({id, Ref<Component>(owner), h});
    if (Step(id, h)) Remove(id);
    return TaskHandle(id);
}

void TaskScheduler::Tick() {
    // Walks a copy of the ids, so tasks started during this tick wait for the next one.
    std::vector<TaskId> ids;
    ids.reserve(gTasks.size());
    for (auto& e : gTasks) ids.push_back(e.id);
    for (TaskId id : ids) {
        Entry* e = FindEntry(id);
        if (!e) continue;
        if (!e->owner) {
            Remove(id);
            continue;
        }
        Task::Handle h = e->handle;
        if (!Ready(h.promise())) continue;
        if (Step(id, h)) Remove(id);
    }
}

size_t TaskScheduler::RunningCount() {
    return gTasks.size();
}

void TaskScheduler::StopAll() {
    // Last first, until none is left: destroying a task may start others. A
    // task inside resume() (StopAll called from a task) can only be marked.
    for (;;) {
        auto idle =
            std::find_if(gTasks.rbegin(), gTasks.rend(), [](const Entry& e) { return !IsRunningNow(e.id); });
        if (idle == gTasks.rend()) break;
        Remove(idle->id);
    }
    // Remove only marks these, so gRunning does not change under the loop.
    for (TaskId id : gRunning) Remove(id);
}

TaskHandle Component::StartTask(Task task) {
    return TaskScheduler::Start(this, std::move(task));
}
