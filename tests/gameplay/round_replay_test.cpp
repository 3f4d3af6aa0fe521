// A finished round's replay plays back to the score the player saw, with the
// fixed clock and with a window's uneven frame times; a replay that was
// tampered with does not.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "gameplay/fruits.h"
#include "gameplay/replay_files.h"
#include "gameplay/replay_player.h"
#include "gameplay/stage_display_mng.h"
#include "menu/menu_display_mng.h"
#include "platform/render/render.h"
#include "platform/scene/input.h"
#include "platform/scene/log.h"
#include "support/auto_player.h"

namespace {

struct Played {
    uint32_t score = 0;
    std::vector<uint8_t> replay;
};

// One automatic round to its end; frame times from `frameTime` when given.
Played PlayRound(uint64_t seed, const GameScreen& screen, std::function<double()> frameTime = nullptr,
                 bool matching = true) {
    HeadlessGame::SetFrameTimes(nullptr);
    HeadlessGame::Start(seed, screen);
    HeadlessGame::SetFrameTimes(std::move(frameTime));
    AutoPlayer::Round r =
        AutoPlayer::PlayRound(matching ? AutoPlayer::MatchingPolicy(seed) : AutoPlayer::RandomPolicy(seed));
    HeadlessGame::SetFrameTimes(nullptr);
    EXPECT_TRUE(r.gameOver);
    Played p{r.score, {}};
    if (const auto& file = HeadlessGame::Stage()->ReplayFile()) p.replay = *file;
    return p;
}

class RoundReplayTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(HeadlessGame::Init()); }
    void TearDown() override {
        HeadlessGame::SetFrameTimes(nullptr);
        HeadlessGame::Stop();
    }
};

TEST_F(RoundReplayTest, RoundsVerifyToTheirScores) {
    struct Case {
        const char* what;
        uint64_t seed;
        GameScreen screen;
        bool uneven;
        int resizeAt = -1;
    };
    const Case cases[] = {
        {"fixed clock", 3, {}, false},
        {"uneven frames", 4, {}, true},
        {"window resized mid-round", 9, {}, true, 500},
        {"short window with a safe area", 5, {1080, 1920, Rect{0, 60, 1080, 1800}}, true},
        {"narrow phone", 6, {720, 2400, Rect{0, 90, 720, 2250}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Played p =
            PlayRound(c.seed, c.screen, c.uneven ? HeadlessGame::UnevenFrames(c.seed, c.resizeAt) : nullptr);
        ASSERT_FALSE(p.replay.empty());
        EXPECT_LT(p.replay.size(), Replay::MAX_FILE_BYTES);
        RoundReplay::Verdict v = RoundReplay::Verify(p.replay);
        EXPECT_TRUE(v.ok) << v.error;
        EXPECT_EQ(v.score, p.score);
        EXPECT_GT(v.score, 0u);
    }
}

// A desktop mouse puts the piece under the pointer from the press on and
// drops it there, and a press the focus took away drops nothing: both play
// back as they were played.
TEST_F(RoundReplayTest, MouseRoundWithALostFocusVerifies) {
    HeadlessGame::Start(12);
    HeadlessGame::Frames(20);  // past the double click that started the round
    std::mt19937 rng(12);
    auto mouse = [](Input::PointerPhase phase, Vector2 at) {
        Input::FeedPointer(phase, at, true);
        HeadlessGame::Frames(1);
    };
    bool canceled = false;
    for (int drops = 0; drops < 3000 && !HeadlessGame::Stage()->endGame;) {
        Fruits* piece = HeadlessGame::HangingPiece();
        if (!piece) {
            HeadlessGame::Frames(1);
            continue;
        }
        AutoPlayer::View view = AutoPlayer::Look();
        // Now and then past the walls, where the piece stops at the edge.
        float x = std::uniform_real_distribution<float>(view.minX - 0.5f, view.maxX + 0.5f)(rng);
        Vector2 at = HeadlessGame::ScreenOf({x, AutoPlayer::TOUCH_Y});
        mouse(Input::PointerPhase::Down, at);
        at.x += float(int(rng() % 61) - 30);
        mouse(Input::PointerPhase::Move, at);
        if (!canceled && drops == 5) {
            canceled = true;
            Ref<Fruits> held(piece);
            Input::FeedApplicationPause(true);
            HeadlessGame::Frames(1);
            Input::FeedApplicationPause(false);
            HeadlessGame::Frames(1);
            mouse(Input::PointerPhase::Up, at);  // the old press, let go after the focus came back
            // Coming back may bring an app-open ad: its close is no release either.
            HeadlessGame::Frames(3);
            if (GameObject::Find("AppOpenAdView")) {
                ASSERT_TRUE(
                    HeadlessGame::FramesUntil([] { return GameObject::Find("adCloseButton"); }, 6 * 30));
                HeadlessGame::Click(GameObject::Find("adCloseButton"));
            }
            ASSERT_TRUE(HeadlessGame::Stage()->isPaused);
            HeadlessGame::Frames(15);  // the dialog's opening
            HeadlessGame::Click(GameObject::Find("continueCustomButton"));
            ASSERT_TRUE(HeadlessGame::FramesUntil([] { return !HeadlessGame::Stage()->isPaused; }, 30));
            ASSERT_TRUE(HeadlessGame::HangingPiece() == held.get()) << "the canceled press dropped the piece";
            continue;
        }
        mouse(Input::PointerPhase::Up, at);
        ++drops;
        Ref<Fruits> dropped(piece);
        HeadlessGame::FramesUntil(
            [&] {
                return HeadlessGame::Stage()->endGame || !(HeadlessGame::HangingPiece() == dropped.get());
            },
            600);
    }
    StageDisplayMng* stage = HeadlessGame::Stage();
    ASSERT_TRUE(stage->endGame);
    ASSERT_TRUE(canceled);
    ASSERT_TRUE(stage->ReplayFile());
    std::string error;
    std::optional<Replay::Round> round = RoundReplay::Read(*stage->ReplayFile(), error);
    ASSERT_TRUE(round) << error;
    auto count = [&](Replay::Input input) {
        return std::count_if(round->events.begin(), round->events.end(),
                             [&](const Replay::Event& e) { return e.input == input; });
    };
    EXPECT_GT(count(Replay::Input::PointAt), 0);
    EXPECT_EQ(count(Replay::Input::Cancel), 1);
    // Verifying empties the game's scene, the stage with it.
    const uint32_t seen = stage->EndScore();
    const std::vector<uint8_t> file = *stage->ReplayFile();
    RoundReplay::Verdict v = RoundReplay::Verify(file);
    EXPECT_TRUE(v.ok) << v.error;
    EXPECT_EQ(v.score, seen);

    // Without the canceled press's cancel, its release drops that piece instead.
    Replay::Round dropping = *round;
    for (Replay::Event& e : dropping.events)
        if (e.input == Replay::Input::Cancel) e.input = Replay::Input::Release;
    EXPECT_FALSE(RoundReplay::Verify(Replay::Encode(dropping)).ok);
}

TEST_F(RoundReplayTest, SecondRoundOfASessionVerifies) {
    // The second round starts in a world the first one's pieces passed
    // through, and deep into the random source.
    HeadlessGame::Start(11);
    AutoPlayer::PlayRound(AutoPlayer::RandomPolicy(1));
    ASSERT_TRUE(HeadlessGame::Stage()->endGame);
    HeadlessGame::Stage()->Retry();
    HeadlessGame::Frames(2);
    AutoPlayer::Round r = AutoPlayer::PlayRound(AutoPlayer::MatchingPolicy(2));
    ASSERT_TRUE(r.gameOver);
    std::vector<uint8_t> file = *HeadlessGame::Stage()->ReplayFile();
    RoundReplay::Verdict v = RoundReplay::Verify(file);
    EXPECT_TRUE(v.ok) << v.error;
    EXPECT_EQ(v.score, r.score);
}

TEST_F(RoundReplayTest, TamperedReplaysAreRefused) {
    Played p = PlayRound(7, {});
    std::string error;
    std::optional<Replay::Round> round = RoundReplay::Read(p.replay, error);
    ASSERT_TRUE(round) << error;
    ASSERT_GT(round->events.size(), 4u);

    struct Case {
        const char* what;
        std::function<void(Replay::Round&)> change;
    };
    const Case cases[] = {
        {"higher recorded score", [](Replay::Round& r) { r.score += 10; }},
        {"another seed", [](Replay::Round& r) { r.seed ^= 1; }},
        {"a drag moved",
         [](Replay::Round& r) {
             for (Replay::Event& e : r.events)
                 if (e.input == Replay::Input::Drag) e.value += 0.7f;
         }},
        {"frames cut off before the end",
         [](Replay::Round& r) { r.frameTimes.resize(r.frameTimes.size() / 2); }},
        {"frames added after the end",
         [](Replay::Round& r) { r.frameTimes.resize(r.frameTimes.size() + 30, 1 / 30.0f); }},
        {"slower frames",
         [](Replay::Round& r) {
             for (float& dt : r.frameTimes) dt *= 0.5f;
         }},
        {"a change count never granted", [](Replay::Round& r) { r.changes = 200; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Replay::Round forged = *round;
        c.change(forged);
        RoundReplay::Verdict v = RoundReplay::Verify(Replay::Encode(forged));
        EXPECT_FALSE(v.ok);
        EXPECT_FALSE(v.error.empty());
    }
    // The untouched round still verifies: the refusals above were the changes'.
    EXPECT_TRUE(RoundReplay::Verify(Replay::Encode(*round)).ok);
}

// What a hostile client can put in a well-formed file: any input at any
// frame with any value the reader lets through, and tiny or huge screens.
// The simulation must play it out (to a refusal) without falling over.
TEST_F(RoundReplayTest, ForgedInputsNeverBreakThePlayer) {
    Played p = PlayRound(10, {}, HeadlessGame::UnevenFrames(10));
    std::string error;
    std::optional<Replay::Round> round = RoundReplay::Read(p.replay, error);
    ASSERT_TRUE(round) << error;
    std::mt19937 rng(99);
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        Replay::Round forged = *round;
        forged.frameTimes.resize(std::min<size_t>(forged.frameTimes.size(), 900));
        forged.events.clear();
        uint32_t frame = 0;
        while (frame < forged.frameTimes.size()) {
            auto input = Replay::Input(rng() % Replay::INPUT_KINDS);
            bool screen = input == Replay::Input::ScreenWidth || input == Replay::Input::ScreenHeight;
            float value = 0;
            if (screen)
                value = float(1 + rng() % Replay::MAX_SCREEN_SIDE);
            else if (Replay::HasValue(input))  // mostly on the field, now and then far off it
                value = std::uniform_real_distribution<float>(rng() % 3 ? -8.0f : -1e6f,
                                                              rng() % 3 ? 8.0f : 1e6f)(rng);
            forged.events.push_back({frame, !screen && rng() % 2, input, value});
            frame += rng() % 6;
        }
        // Events of a frame come before physics first, as the stage meets them.
        std::stable_sort(forged.events.begin(), forged.events.end(), [](const auto& a, const auto& b) {
            return a.frame != b.frame ? a.frame < b.frame : a.afterPhysics < b.afterPhysics;
        });
        RoundReplay::Verdict v = RoundReplay::Verify(Replay::Encode(forged));
        EXPECT_TRUE(v.ok || !v.error.empty());
    }
}

TEST_F(RoundReplayTest, FinishedRoundsAreKeptInTheDataDirectory) {
    namespace fs = std::filesystem;
    fs::remove_all(ReplayFiles::Dir());
    Played first = PlayRound(8, {}, nullptr, false);
    ASSERT_TRUE(fs::exists(ReplayFiles::Dir() + "/round-000001.orpl"));
    // The first round of an empty store is its best.
    ASSERT_TRUE(fs::exists(ReplayFiles::Dir() + "/best.orpl"));
    EXPECT_EQ(fs::file_size(ReplayFiles::Dir() + "/round-000001.orpl"), first.replay.size());

    // Only the last KEPT round files stay; the best stays beside them.
    for (int n = 2; n <= ReplayFiles::KEPT + 2; ++n) ReplayFiles::Keep(first.replay, false);
    int rounds = 0;
    for (const auto& e : fs::directory_iterator(ReplayFiles::Dir()))
        rounds += e.path().filename().string().starts_with("round-");
    EXPECT_EQ(rounds, ReplayFiles::KEPT);
    EXPECT_FALSE(fs::exists(ReplayFiles::Dir() + "/round-000002.orpl"));
    EXPECT_TRUE(fs::exists(ReplayFiles::Dir() + "/round-000052.orpl"));
    EXPECT_TRUE(fs::exists(ReplayFiles::Dir() + "/best.orpl"));
}

}  // namespace
