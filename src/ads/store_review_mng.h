#pragma once
// The store's in-app review flow, run as a frame task so the game goes on
// while the store works. Whether the store shows its prompt is its own
// decision; the game only logs an error code.

#include "core/manager.h"
#include "platform/scene/scene.h"
#include "platform/scene/task.h"

class StoreReviewMng : public Component, public Manager<StoreReviewMng> {
public:
    void OnCreate() override;
    // Starts a review task and returns at once; two calls run two tasks.
    void RequestReview();

private:
    static Task RequestReviewTask();
};
