#pragma once
// The ad wrapper and the pacing over the simulated network, in a small scene:
// global state, the two ad managers and the main-thread dispatcher. Events
// come on the network's own thread; each frame waits until those it made due
// have been delivered, so a case reads as a sequence of frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ads/ad_network_mng.h"
#include "ads/ads_movie_mng.h"
#include "core/common_data_mng.h"
#include "platform/services/ad_network.h"
#include "platform/services/main_thread_dispatcher.h"
#include "support/ui_frames.h"

class AdsTest : public UiTest {
protected:
    static constexpr double LATENCY = 0.5;
    static constexpr double COUNTDOWN = 1;
    static constexpr double REWARD_COUNTDOWN = 2;

    void SetUp() override {
        UiTest::SetUp();
        lines.clear();
        Configure({});
        now = DateTime::FromCivil(2026, 12, 30, 10, 0, 0);
        Clock::SetFixedNow(now);
        GameObject* root = Scene::Get().CreateObject("AdsMng");
        data = root->AddComponent<CommonDataMng>();
        network = root->AddComponent<AdNetworkMng>();
        pacing = root->AddComponent<AdsMovieMng>();
        root->AddComponent<MainThreadDispatcher>();
        mainThread = std::this_thread::get_id();
    }
    void TearDown() override {
        AdNetwork::Shutdown();
        AdNetwork::SetSettings({});
        Clock::ClearFixedNow();
        UiTest::TearDown();
    }

    // Network settings for this case over the fixture's short countdowns.
    static void Configure(const std::string& text) {
        AdNetwork::Settings s;
        s.latencySeconds = LATENCY;
        s.countdownSeconds = COUNTDOWN;
        s.rewardCountdownSeconds = REWARD_COUNTDOWN;
        AdNetwork::SetSettings(AdNetwork::Settings::Parse(text, s));
    }

    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) {
            UiFrames::Step();
            AdNetwork::WaitIdle();
            Collect();
        }
    }
    void Seconds(double s) { Frames(int(s * 30 + 0.5)); }
    // The wall clock the pacing reads; frames do not move it.
    void PassWallClock(double s) {
        now = now.AddSeconds(s);
        Clock::SetFixedNow(now);
    }
    // Init and the three first loads completed.
    void Started() {
        network->Init();
        Seconds(LATENCY + 0.1);
    }

    int Count(const std::string& line) {
        Collect();
        return int(std::count(lines.begin(), lines.end(), line));
    }
    int CountStartingWith(const std::string& prefix) {
        Collect();
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    static bool Shows(const char* view) { return GameObject::Find(view) != nullptr; }
    // Presses the ad's close button like a finger, once it is offered.
    void Close() {
        GameObject* button = GameObject::Find("adCloseButton");
        ASSERT_NE(button, nullptr) << "no close button on screen";
        UiFrames::Click(button);
        AdNetwork::WaitIdle();
        Frames(1);
    }

    // A callback property that counts its runs and checks it runs on the main loop.
    std::function<void()> Recorder(int& runs) {
        return [this, &runs] {
            ++runs;
            EXPECT_EQ(std::this_thread::get_id(), mainThread) << "a callback ran off the main loop";
        };
    }

    DateTime now;
    CommonDataMng* data = nullptr;
    AdNetworkMng* network = nullptr;
    AdsMovieMng* pacing = nullptr;
    std::thread::id mainThread;
    std::vector<std::string> lines;

private:
    void Collect() {
        for (auto& l : Debug::TakeLines()) lines.push_back(std::move(l));
    }
};
