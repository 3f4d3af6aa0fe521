/*
 * A mutex-guarded list of callbacks that any thread may append to; RunQueued takes the whole list
 * in one swap and then calls the callbacks with the lock released.
 */
#include "platform/services/main_thread_dispatcher.h"

#include <mutex>
#include <vector>

namespace {
struct Queue {
    std::mutex m;
    std::vector<std::function<void()>> actions;
};
Queue& TheQueue() {
    static Queue queue;
    return queue;
}
}  // namespace

void MainThreadDispatcher::Enqueue(std::function<void()> action) {
    if (!action) return;
    Queue& q = TheQueue();
    std::lock_guard lock(q.m);
    q.actions.push_back(std::move(action));
}

void MainThreadDispatcher::RunQueued() {
    std::vector<std::function<void()>> now;
    {
        Queue& q = TheQueue();
        std::lock_guard lock(q.m);
        // Swapping out under the lock lets an action call Enqueue or Clear without deadlocking on
        // the mutex.
        now.swap(q.actions);
    }
    for (auto& action : now) action();
}

size_t MainThreadDispatcher::QueuedCount() {
    Queue& q = TheQueue();
    std::lock_guard lock(q.m);
    return q.actions.size();
}

void MainThreadDispatcher::Clear() {
    Queue& q = TheQueue();
    std::lock_guard lock(q.m);
    q.actions.clear();
}
