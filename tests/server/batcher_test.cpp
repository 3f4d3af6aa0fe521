#include "batcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

struct Job {
    int in = 0;
    int out = 0;
    bool settled = false;
};
using Slot = Batcher<Job>::Slot;

// Callers that arrive while a batch runs are served together, by at most
// `leaders` batches at once, each answered with its own result and only
// after the settling step.
TEST(Batcher, CallersArrivingTogetherShareBatchesAndKeepTheirAnswers) {
    constexpr int CALLERS = 64;
    constexpr size_t LEADERS = 3, MAX_BATCH = 8;
    std::atomic<int> running{0}, mostRunning{0}, batches{0}, served{0};
    std::atomic<size_t> largest{0};
    Batcher<Job> batcher(
        LEADERS, MAX_BATCH,
        [&](std::vector<Slot*>& batch) {
            int now = ++running;
            mostRunning = std::max(mostRunning.load(), now);
            largest = std::max(largest.load(), batch.size());
            ++batches;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a commit
            for (Slot* s : batch) s->item.out = s->item.in * 2;
            served += int(batch.size());
            --running;
        },
        [](std::vector<Slot*>& batch) {
            for (Slot* s : batch) s->item.settled = true;
        });
    std::vector<Job> jobs(CALLERS);
    std::vector<std::thread> callers;
    for (int i = 0; i < CALLERS; ++i)
        callers.emplace_back([&, i] {
            jobs[size_t(i)].in = i;
            batcher.Call(jobs[size_t(i)]);
        });
    for (auto& t : callers) t.join();

    for (int i = 0; i < CALLERS; ++i) {
        EXPECT_EQ(jobs[size_t(i)].out, 2 * i) << i;
        EXPECT_TRUE(jobs[size_t(i)].settled) << i;
    }
    EXPECT_EQ(served, CALLERS);
    EXPECT_LE(mostRunning, int(LEADERS));
    EXPECT_LE(largest, MAX_BATCH);
    EXPECT_LT(batches, CALLERS / 2) << "the callers were not grouped";
}

// An error set on one slot is that caller's alone; an exception out of the
// batch is every caller's in it. Later batches are not affected by either.
TEST(Batcher, ErrorsReachOnlyTheCallersTheyBelongTo) {
    Batcher<Job> batcher(1, 16, [](std::vector<Slot*>& batch) {
        for (Slot* s : batch) {
            if (s->item.in < 0) throw std::runtime_error("the whole batch");
            if (s->item.in % 2) s->error = std::make_exception_ptr(std::runtime_error("odd"));
            s->item.out = s->item.in;
        }
    });
    struct Case {
        int in;
        const char* error;  // nullptr: answered
    } cases[] = {{2, nullptr}, {3, "odd"}, {-1, "the whole batch"}, {4, nullptr}};
    for (const Case& c : cases) {
        Job job{c.in};
        if (!c.error) {
            EXPECT_NO_THROW(batcher.Call(job));
            EXPECT_EQ(job.out, c.in);
            continue;
        }
        try {
            batcher.Call(job);
            ADD_FAILURE() << c.in << " should have failed";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

}  // namespace
