#pragma once
// Groups calls that arrive together into one batch: one caller leads, runs
// the batch for itself and everyone queued behind it, and wakes each when it
// is settled; the others only wait. A database round trip or a commit then
// serves many requests, and no extra thread stands between a request and its
// store. At most `leaders` batches run at once, each of at most `maxBatch`.

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <semaphore>
#include <utility>
#include <vector>

template <class Item>
class Batcher {
public:
    struct Slot {
        explicit Slot(Item i) : item(std::move(i)) {}
        Item item;
        std::exception_ptr error;  // set by `run` for this slot alone
        bool done = false;
        std::binary_semaphore woken{0};
    };
    // Settles every slot of the batch: fills its item's answer or its error.
    // An exception escaping it fails the whole batch.
    using Run = std::function<void(std::vector<Slot*>&)>;

    // `settle`, when given, runs after `run` once the lead has passed on: the
    // part of the work that the next batch need not wait for. It must not throw.
    Batcher(size_t leaders, size_t maxBatch, Run run, Run settle = {})
        : _leadersMax(leaders), _maxBatch(maxBatch), _run(std::move(run)), _settle(std::move(settle)) {}

    // Runs `item` in some batch; its answer comes back in place, or its error is thrown.
    void Call(Item& item) {
        Slot slot(std::move(item));
        std::unique_lock lock(_mutex);
        if (_leaders < _leadersMax) {
            ++_leaders;
        } else {
            _queue.push_back(&slot);
            lock.unlock();
            slot.woken.acquire();  // settled by a leader, or asked to lead
            if (slot.done) return Finish(slot, item);
            lock.lock();
        }
        // Leading: this slot and whoever waits behind it.
        std::vector<Slot*> batch = {&slot};
        while (!_queue.empty() && batch.size() < _maxBatch) {
            batch.push_back(_queue.front());
            _queue.pop_front();
        }
        lock.unlock();
        try {
            _run(batch);
        } catch (...) {
            for (Slot* s : batch) s->error = std::current_exception();
        }
        lock.lock();
        // The lead passes to the first in line, so batches keep forming.
        Slot* next = nullptr;
        if (!_queue.empty()) {
            next = _queue.front();
            _queue.pop_front();
        } else {
            --_leaders;
        }
        lock.unlock();
        if (next) next->woken.release();
        if (_settle) _settle(batch);
        for (Slot* s : batch) s->done = true;
        for (Slot* s : batch)
            if (s != &slot) s->woken.release();  // `s` may be gone right after this
        Finish(slot, item);
    }

private:
    static void Finish(Slot& slot, Item& item) {
        if (slot.error) std::rethrow_exception(slot.error);
        item = std::move(slot.item);
    }

    const size_t _leadersMax, _maxBatch;
    const Run _run, _settle;
    std::mutex _mutex;
    std::deque<Slot*> _queue;
    size_t _leaders = 0;
};
