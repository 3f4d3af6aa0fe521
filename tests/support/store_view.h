#pragma once
// The save store of a data directory as the next start of the game will read
// it, opened while no game runs there, as the current store while it lives.

#include <gtest/gtest.h>

#include <string>

#include "platform/storage/prefs_store.h"

class StoreView {
public:
    explicit StoreView(const std::string& dir) {
        EXPECT_TRUE(store.Open(dir));
        PrefsStore::SetCurrent(&store);
    }
    ~StoreView() { PrefsStore::SetCurrent(nullptr); }
    StoreView(const StoreView&) = delete;
    StoreView& operator=(const StoreView&) = delete;

private:
    PrefsStore store;
};
