#pragma once
// The store's review prompt. This build has no store: a request is logged.

#include "core/manager.h"
#include "platform/scene/scene.h"

class StoreReviewMng : public Component, public Manager<StoreReviewMng> {
public:
    void OnCreate() override { RegisterInstance(this); }
    // Asks the store to show its review prompt; returns at once.
    void RequestReview();
};
