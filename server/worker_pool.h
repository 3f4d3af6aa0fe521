/*
 * Queues callables under one mutex and runs them on worker threads outside it. Post wakes one
 * worker; Join sets the stop flag, wakes all and waits until the queue is drained.
 */
#pragma once
// A fixed set of threads taking jobs from one queue, first in first out.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
public:
    void Start(int threads) {
        for (int i = 0; i < threads; ++i) _threads.emplace_back([this] { Loop(); });
    }
    void Post(std::function<void()> job) {
        {
            std::lock_guard lock(_mutex);
            _jobs.push_back(std::move(job));
        }
        _ready.notify_one();
    }
    // Runs what is queued, then ends the threads.
    void Join() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _ready.notify_all();
        for (auto& t : _threads) t.join();
        _threads.clear();
        // With the flag cleared and the thread list empty, Start can be called again.
        _stopping = false;
    }

private:
    void Loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(_mutex);
                _ready.wait(lock, [&] { return _stopping || !_jobs.empty(); });
                // Only an empty queue ends a worker, so with _stopping set and 3 jobs left those
                // still run.
                if (_jobs.empty()) return;
                job = std::move(_jobs.front());
                _jobs.pop_front();
            }
            job();
        }
    }
    std::mutex _mutex;
    std::condition_variable _ready;
    std::deque<std::function<void()>> _jobs;
    std::vector<std::thread> _threads;
    bool _stopping = false;
};
